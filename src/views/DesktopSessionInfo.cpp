/*
 * Asks the platform layer once, at construction, whether the session is Wayland and keeps the
 * answer.
 */
#include "views/DesktopSessionInfo.h"

#include "platform/DesktopSession.h"

namespace wl {

DesktopSessionInfo::DesktopSessionInfo(QObject *parent)
    : QObject(parent)
    , m_wayland(isWaylandSession())
{
}

} // namespace wl
