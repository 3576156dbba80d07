#include "platform/DesktopSession.h"

#include <QString>
#include <QtGlobal>

namespace wl {

bool isWaylandSession()
{
    return qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace wl
