#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace wl {

// What the views need to know about the desktop session, for QML as the singleton
// `DesktopSession`: `wayland` is true in a Wayland session, where the settings page explains
// binding the shortcuts to wordlark-cli commands. Fixed for the life of the process.
class DesktopSessionInfo : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(DesktopSession)
    QML_SINGLETON
    Q_PROPERTY(bool wayland READ wayland CONSTANT)

public:
    explicit DesktopSessionInfo(QObject *parent = nullptr);
    bool wayland() const { return m_wayland; }

private:
    bool m_wayland;
};

} // namespace wl
