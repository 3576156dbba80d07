#include "platform/wayland/WaylandPointerBackend.h"

#include "platform/wayland/KWinScripting.h"
#include "platform/wayland/SwayIpc.h"

#include <unistd.h>

namespace wl {

namespace {

// How long another program's window still counts as the one the user reads once one of ours
// has the keyboard.
constexpr qint64 kForeignFocusRecentMs = 1000;

} // namespace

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
    const qint64 ownPid = qint64(::getpid());
    {
        std::lock_guard lock(m_mutex);
        if (focused && focused->pid != ownPid) {
            m_lastForeign = focused;
            m_lastForeignAt.start();
        } else if (focused && m_lastForeign && !m_lastForeignAt.hasExpired(kForeignFocusRecentMs)) {
            focused = m_lastForeign;
        }
    }
    return waylandPickAnchor(focused, m_pointer ? m_pointer() : std::nullopt, ownPid);
}

} // namespace wl
