#pragma once

#include "platform/ShortcutBackend.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QSet>

namespace wl {

// Global shortcuts through the desktop portal's GlobalShortcuts interface (KDE Plasma, GNOME
// 48+, Hyprland): each change of the grabbed set opens a new portal session that binds them
// all (id = the accelerator's canonical text, the accelerator as the preferred trigger), and
// closes the one before; Activated of a bound id is a press. The desktop may let the user
// pick other keys: the portal's answer is logged.
// Thread: UI thread only.
class PortalShortcutBackend : public ShortcutBackend
{
    Q_OBJECT
public:
    explicit PortalShortcutBackend(QDBusConnection bus, QObject *parent = nullptr);
    ~PortalShortcutBackend() override;

    // Whether the portal on `bus` offers GlobalShortcuts (asked once, waits a second at most).
    static bool available(const QDBusConnection &bus);

    // Held at once; bound by the portal a moment later (refusals are logged).
    Result<void> grab(const Accelerator &accelerator) override;
    void release(const Accelerator &accelerator) override;

    // The trigger in the XDG shortcuts notation: "CTRL+ALT+space", "LOGO+F5". Pure.
    static QString preferredTrigger(const Accelerator &accelerator);

Q_SIGNALS:
    // The portal answered a binding: `ok` false when the desktop refused or the user cancelled.
    void bound(bool ok);

private Q_SLOTS:
    void onResponse(uint response, const QVariantMap &results, const QDBusMessage &message);
    void onActivated(const QDBusObjectPath &session, const QString &id, qulonglong timestamp,
                     const QVariantMap &options);

private:
    void scheduleBind();
    void rebind();
    QString newToken();
    QDBusObjectPath requestPath(const QString &token) const;

    QDBusConnection m_bus;
    QSet<Accelerator> m_held;
    QString m_session;        // the bound session's object path ("" while none)
    QString m_pendingSession; // a session being made
    QString m_createRequest;  // the request that answers CreateSession
    QString m_bindRequest;    // the request that answers BindShortcuts
    bool m_bindQueued = false;
    int m_tokens = 0;
};

} // namespace wl
