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
    // The desktop is sway, where the shortcuts are lines of its configuration file.
    Q_PROPERTY(bool sway READ sway CONSTANT)

public:
    explicit DesktopSessionInfo(QObject *parent = nullptr);
    bool wayland() const { return m_wayland; }
    bool sway() const { return m_sway; }

    // The sway configuration lines that run the three wordlark-cli actions on the given
    // accelerators (the keys in force), one per line; an accelerator that does not parse
    // gives no line.
    Q_INVOKABLE QString swayBindings(const QString &toggle, const QString &pickTranslate,
                                     const QString &pickPolish) const;

private:
    bool m_wayland;
    bool m_sway;
};

} // namespace wl
