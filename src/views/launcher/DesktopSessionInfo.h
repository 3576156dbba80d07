#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace wl {

// What the views need to know about the desktop session, for QML as the singleton
// `DesktopSession`: `wayland` is true in a Wayland session, where the settings page explains
// binding the shortcuts to wordlark-cli commands, unless the desktop's portal binds them. Fixed for the life of the
// process.
class DesktopSessionInfo : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(DesktopSession)
    QML_SINGLETON
    Q_PROPERTY(bool wayland READ wayland CONSTANT)
    // The desktop is sway, where the shortcuts are lines of its configuration file.
    Q_PROPERTY(bool sway READ sway CONSTANT)
    // The desktop binds the global shortcuts itself (the portal's GlobalShortcuts): they work
    // in every window, and the user changes them in the desktop's settings.
    Q_PROPERTY(bool portalShortcuts READ portalShortcuts CONSTANT)
    // The app runs natively on Wayland (no X server): no key is grabbed at all.
    Q_PROPERTY(bool native READ native CONSTANT)
    // Natively on a desktop that places windows itself: the pick window cannot be put next to
    // what the user reads.
    Q_PROPERTY(bool placedByDesktop READ placedByDesktop CONSTANT)

public:
    explicit DesktopSessionInfo(QObject *parent = nullptr);
    bool wayland() const { return m_wayland; }
    bool sway() const { return m_sway; }
    bool portalShortcuts() const { return m_portalShortcuts; }
    bool native() const { return m_native; }
    bool placedByDesktop() const { return m_placedByDesktop; }

    // The sway configuration lines that run the three wordlark-cli actions on the given
    // accelerators (the keys in force), one per line; an accelerator that does not parse
    // gives no line.
    Q_INVOKABLE QString swayBindings(const QString &toggle, const QString &pickTranslate,
                                     const QString &pickPolish) const;

private:
    bool m_wayland;
    bool m_sway;
    bool m_portalShortcuts;
    bool m_native;
    bool m_placedByDesktop;
};

} // namespace wl
