#include "platform/wayland/WaylandPointerBackend.h"

#include "platform/wayland/KWinScripting.h"
#include "platform/wayland/SwayIpc.h"

#include <unistd.h>

namespace wl {

WaylandPointerBackend::WaylandPointerBackend(std::unique_ptr<PointerBackend> x11, Compositor compositor)
    : m_x11(std::move(x11))
    , m_compositor(compositor)
{
}

QPoint WaylandPointerBackend::pointerPosition() const
{
    std::optional<SwayFocusedWindow> focused;
    if (m_compositor == Compositor::Sway) {
        focused = swayFocusedWindow();
    } else if (const std::optional<KWinActiveWindow> active = kwinActiveWindow(QDBusConnection::sessionBus())) {
        // KWin does not say whether the window is an X11 one: its middle serves either way.
        focused = SwayFocusedWindow{active->frame, false, active->pid};
    }
    return waylandPickAnchor(focused, m_x11->pointerPosition(), qint64(::getpid()));
}

} // namespace wl
