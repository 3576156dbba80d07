#pragma once

#include "platform/PanelBackend.h"

#include <memory>

class QObject;
class QWindow;

namespace wl {

// Window level of the launcher panel (floating) and of the pick panel (one above it).
inline constexpr int kLauncherLevel = 3;
inline constexpr int kPickLevel = 4;
// Shown on the current desktop, transient, allowed beside full-screen windows (2 + 8 + 256).
inline constexpr unsigned long kPanelCollectionBehaviour = 266;
// Borderless, never activates the application (and nothing else: replaces the old style).
inline constexpr unsigned long kNonactivatingPanelStyle = 128;

// A strong reference to a converted window. Copies share the native panel. Each operation is
// one native message.
// Thread: UI thread only.
class Panel
{
public:
    explicit Panel(std::shared_ptr<NativePanel> native);

    void set_level(int level);
    void set_collection_behaviour(unsigned long behaviour);
    void set_style_mask(unsigned long mask);
    QObject *content_view();
    void make_first_responder(QObject *view);
    void order_front_regardless();
    void focus();
    void blur();
    void order_out();
    // content_view, make_first_responder with it, order_front_regardless, then focus if asked.
    void show(bool focus);

    const NativePanel *native() const { return m_native.get(); }

private:
    std::shared_ptr<NativePanel> m_native;
};

// Converts `window` in place: level, collection behaviour 266 and style mask 128, in this
// order. Converting a window again applies the same settings again.
Panel create_spotlight_panel(PanelBackend &backend, QWindow *window, int level);

} // namespace wl
