#pragma once

#include "platform/PanelBackend.h"

#include <QPoint>

#include <memory>
#include <optional>
#include <vector>

namespace wl {

// Who decides where a native Wayland window goes and which window has the keyboard. A Wayland
// program cannot place its own windows, keep them above others or give the keyboard away:
// sway does all three on request over its IPC socket; elsewhere the compositor alone decides.
enum class WaylandPlacement { Sway, Compositor };

// The way of this session: sway when $SWAYSOCK is set. Thread: any (reads the environment).
WaylandPlacement waylandPlacement();

class WaylandPanel;

// Panels as native Wayland windows (Qt's wayland platform, no X server). On sway every panel
// floats on all workspaces where it was placed (its QWindow position, followed as it changes);
// it takes the keyboard when asked and hands it back to the window that had it. Elsewhere the
// panels are plain windows the compositor places and focuses (logged once at start).
// Thread: UI thread only.
class WaylandPanelBackend : public PanelBackend
{
public:
    explicit WaylandPanelBackend(WaylandPlacement placement);
    ~WaylandPanelBackend() override;

    std::shared_ptr<NativePanel> adopt(QWindow *window) override;

    WaylandPlacement placement() const { return m_placement; }
    // Remembers the sway window that has the keyboard unless it is one of ours.
    void rememberFocusOwner();
    // Gives the keyboard back to the remembered window; true when sway did.
    bool handBackFocus();

private:
    WaylandPlacement m_placement;
    std::vector<std::shared_ptr<WaylandPanel>> m_panels;
    std::optional<qint64> m_previous; // sway container that had the keyboard before a panel
};

} // namespace wl
