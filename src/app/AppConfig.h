#pragma once

#include "host/HostIdentity.h"

#include <QList>
#include <QSize>
#include <QString>

namespace wl {

struct WindowConfig {
    QString label;   // "main" or "pick"; every host operation finds a window by it
    QString address; // UI entry the window loads; the mount rule reads its fragment
    QString title;
    QSize size; // logical points
};

// Everything about the application that is fixed at build time.
struct AppConfig {
    QString productName;
    QString version;
    QString identifier; // names the per-user configuration directory
    QString trayIcon;   // resource path of the tray image
    QString windowIcon; // resource path of the default window icon
    QList<WindowConfig> windows;

    const WindowConfig *window(const QString &label) const;
    // What the host needs to know of the application (settings folder, login entry).
    HostIdentity hostIdentity() const { return {identifier, productName}; }
};

const AppConfig &appConfig();

} // namespace wl
