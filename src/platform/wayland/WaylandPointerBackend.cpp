#include "platform/wayland/WaylandPointerBackend.h"

#include "platform/wayland/SwayIpc.h"

#include <unistd.h>

namespace wl {

WaylandPointerBackend::WaylandPointerBackend(std::unique_ptr<PointerBackend> x11)
    : m_x11(std::move(x11))
{
}

QPoint WaylandPointerBackend::pointerPosition() const
{
    return waylandPickAnchor(swayFocusedWindow(), m_x11->pointerPosition(), qint64(::getpid()));
}

} // namespace wl
