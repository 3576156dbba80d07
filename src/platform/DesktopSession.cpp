/*
 * Decides between X11 and Wayland from environment variables and plain arguments before start-up,
 * while nativeWaylandRun() reports the plugin Qt really loaded.
 */
#include "platform/DesktopSession.h"

#include <QGuiApplication>
#include <QtGlobal>

namespace wl {

bool isWaylandSession()
{
    return qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QString chooseQtPlatform(bool waylandSession, const QString &userChoice, bool xServerReachable)
{
    if (!waylandSession || !userChoice.isEmpty())
        return {};
    return xServerReachable ? QStringLiteral("xcb") : QStringLiteral("wayland");
}

bool nativeWaylandRun()
{
    // Matched as a prefix, so plugin names such as wayland-egl count too.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace wl
