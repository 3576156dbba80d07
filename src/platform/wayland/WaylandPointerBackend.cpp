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
    return waylandPickAnchor(focused, m_x11->pointerPosition(), ownPid);
}

} // namespace wl
