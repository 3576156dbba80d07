// Linux: launch at login is an XDG autostart entry.
#include "platform/LaunchAtLogin.h"

#include <QDir>

namespace wl {

std::unique_ptr<LaunchAtLogin> createLaunchAtLogin(const QString &name, const QString &executable)
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset, empty or relative XDG_CONFIG_HOME falls back to ~/.config, since the base
    // directory rules have relative paths ignored. With /cfg and the name app, the entry is
    // /cfg/autostart/app.desktop.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    const QString entry = QDir::cleanPath(config + QStringLiteral("/autostart/") + name + QStringLiteral(".desktop"));
    return std::make_unique<LaunchAtLogin>(
        entry, executable, [name](const QString &exe) { return LaunchAtLogin::desktopEntry(name, exe); });
}

} // namespace wl
