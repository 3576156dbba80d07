#include "platform/wayland/WaylandPointerBackend.h"

#include "platform/wayland/KWinScripting.h"
#include "platform/wayland/SwayIpc.h"

#include <unistd.h>

namespace wl {

WaylandPointerBackend::WaylandPointerBackend(KnownPointer pointer, Compositor compositor)
    : m_pointer(std::move(pointer))
    , m_compositor(compositor)
{
}

QPoint WaylandPointerBackend::pointerPosition() const
{
    return readingPlace().value_or(QPoint());
}

std::optional<QPoint> WaylandPointerBackend::readingPlace() const
{
    std::optional<SwayFocusedWindow> focused;
    if (m_compositor == Compositor::Sway) {
        focused = swayFocusedWindow();
    } else if (m_compositor == Compositor::KWin) {
        // KWin does not say whether the window is an X11 one: its middle serves either way.
        if (const std::optional<KWinActiveWindow> active = kwinActiveWindow(QDBusConnection::sessionBus()))
            focused = SwayFocusedWindow{active->frame, false, active->pid};
    }
    return waylandPickAnchor(focused, m_pointer ? m_pointer() : std::nullopt, qint64(::getpid()));
}

} // namespace wl
