#pragma once

#include "platform/PointerBackend.h"
#include "platform/wayland/SwayIpc.h"

#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace wl {

// Where the pick window goes in a Wayland session: a program learns the pointer's place only
// over its own (X11) windows, so the anchor is the middle of the window that has the keyboard
// as the compositor tells it (sway's IPC; KWin's scripting), else the pointer where `pointer`
// knows it (over an Xwayland window), else nothing: the caller falls back to a place of its
// own. `pointer` may be empty (no X at all).
// When one of this program's windows has the keyboard a moment after another program's
// window had it (the compositor gives it to the pick window as soon as that is shown, while
// the pick window is placed once more), the anchor stays on the other program's window.
// Thread: any; with KWin, any but the UI thread (it waits on a local event loop).
class WaylandPointerBackend : public PointerBackend
{
public:
    enum class Compositor { Sway, KWin, Other };
    using KnownPointer = std::function<std::optional<QPoint>()>;
    WaylandPointerBackend(KnownPointer pointer, Compositor compositor);
    // The reading place, or (0, 0) when it is unknown.
    QPoint pointerPosition() const override;
    std::optional<QPoint> readingPlace() const override;

private:
    KnownPointer m_pointer;
    Compositor m_compositor;

    mutable std::mutex m_mutex;
    // The last window of another program seen with the keyboard, and since when.
    mutable std::optional<SwayFocusedWindow> m_lastForeign;
    mutable QElapsedTimer m_lastForeignAt;
};

} // namespace wl
