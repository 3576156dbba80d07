/*
 * Binds global shortcuts through the desktop portal and reports their presses. grab() and
 * release() only change m_held and queue a rebind; rebind() closes the old session and asks for a
 * new one, and onResponse() takes the two answers in turn: first the created session, into which
 * it binds the whole of m_held, then the result of that binding, told by bound(). Presses reach
 * onActivated(), which passes on those of the bound session. It needs a running event loop, as the
 * rebind and the answers arrive through it.
 */
#include "platform/wayland/PortalShortcutBackend.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QTimer>

namespace wl {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// One entry of the shortcut list, sent as the D-Bus structure (sa{sv}); both operators must keep
// id before options.
struct PortalShortcut {
    QString id;
    QVariantMap options;
};

QDBusArgument &operator<<(QDBusArgument &a, const PortalShortcut &s)
{
    a.beginStructure();
    a << s.id << s.options;
    a.endStructure();
    return a;
}

const QDBusArgument &operator>>(const QDBusArgument &a, PortalShortcut &s)
{
    a.beginStructure();
    a >> s.id >> s.options;
    a.endStructure();
    return a;
}

} // namespace

} // namespace wl

// At global scope, as the macro requires, and ahead of the first use in QVariant::fromValue() and
// qDBusRegisterMetaType().
Q_DECLARE_METATYPE(wl::PortalShortcut)
Q_DECLARE_METATYPE(QList<wl::PortalShortcut>)

namespace wl {

PortalShortcutBackend::PortalShortcutBackend(QDBusConnection bus, QObject *parent)
    : ShortcutBackend(parent)
    , m_bus(std::move(bus))
{
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    // One subscription for the object's lifetime, whatever the session; onActivated() sorts
    // sessions out.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                  SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
}

PortalShortcutBackend::~PortalShortcutBackend()
{
    if (!m_session.isEmpty())
        m_bus.call(QDBusMessage::createMethodCall(kService, m_session, QStringLiteral("org.freedesktop.portal.Session"),
                                                  QStringLiteral("Close")),
                   QDBus::NoBlock);
}

bool PortalShortcutBackend::available(const QDBusConnection &bus)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 1000);
    // Any reply will do, the version itself is not looked at; an error or a second without an
    // answer counts as no portal.
    return reply.type() == QDBusMessage::ReplyMessage;
}

QString PortalShortcutBackend::preferredTrigger(const Accelerator &accelerator)
{
    // Control and Alt with a key whose keysym name is t give CTRL+ALT+t; the modifier order is
    // fixed.
    QStringList parts;
    if (accelerator.modifiers & Accelerator::Control)
        parts << QStringLiteral("CTRL");
    if (accelerator.modifiers & Accelerator::Alt)
        parts << QStringLiteral("ALT");
    if (accelerator.modifiers & Accelerator::Shift)
        parts << QStringLiteral("SHIFT");
    if (accelerator.modifiers & Accelerator::Super)
        parts << QStringLiteral("LOGO");
    parts << accelerator.keysymName();
    return parts.join(QLatin1Char('+'));
}

Result<void> PortalShortcutBackend::grab(const Accelerator &accelerator)
{
    m_held.insert(accelerator);
    scheduleBind();
    // Success means only that the combination was noted; whether the desktop bound it comes later
    // with bound().
    return {};
}

void PortalShortcutBackend::release(const Accelerator &accelerator)
{
    // Releasing what is not held costs no new session.
    if (m_held.remove(accelerator))
        scheduleBind();
}

void PortalShortcutBackend::scheduleBind()
{
    // Several grabs in a row (start-up, a switch: release + grab) make one binding.
    if (m_bindQueued)
        return;
    m_bindQueued = true;
    // Runs once control is back in the event loop; tied to this object, it is dropped if the
    // object goes first.
    QTimer::singleShot(0, this, [this] {
        m_bindQueued = false;
        rebind();
    });
}

QString PortalShortcutBackend::newToken()
{
    return QStringLiteral("wordlark%1_%2").arg(QCoreApplication::applicationPid()).arg(++m_tokens);
}

QDBusObjectPath PortalShortcutBackend::requestPath(const QString &token) const
{
    // The portal's request path: the caller's unique name without ':' and with '.' as '_'.
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QDBusObjectPath(QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token));
}

void PortalShortcutBackend::rebind()
{
    // Until the new binding is confirmed m_session stays empty, and onActivated() passes on no
    // presses.
    if (!m_session.isEmpty()) {
        m_bus.call(QDBusMessage::createMethodCall(kService, m_session, QStringLiteral("org.freedesktop.portal.Session"),
                                                  QStringLiteral("Close")),
                   QDBus::NoBlock);
        m_session.clear();
    }
    // A late answer to an earlier binding then matches neither path in onResponse() and changes no
    // state.
    m_bindRequest.clear();
    if (m_held.isEmpty())
        return;
    const QString token = newToken();
    m_createRequest = requestPath(token).path();
    // Listen before asking: the answer may come before the call returns.
    m_bus.connect(kService, m_createRequest, kRequest, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
    QDBusMessage create = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CreateSession"));
    // Two tokens, as the request and the session are separate objects: in process 4200 a first run
    // uses wordlark4200_1 for this request, wordlark4200_2 for the session and wordlark4200_3 for
    // the binding.
    create << QVariantMap{{QStringLiteral("handle_token"), token},
                          {QStringLiteral("session_handle_token"), newToken()}};
    m_bus.asyncCall(create);
}

void PortalShortcutBackend::onResponse(uint response, const QVariantMap &results, const QDBusMessage &message)
{
    const QString path = message.path();
    // A request answers once, so its subscription ends here, also for an answer that is no longer
    // awaited.
    m_bus.disconnect(kService, path, kRequest, QStringLiteral("Response"), this,
                     SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
    if (path == m_createRequest) {
        m_createRequest.clear();
        if (response != 0) {
            qWarning("global shortcuts: the desktop portal refused a shortcut session (response %u)", response);
            Q_EMIT bound(false);
            return;
        }
        m_pendingSession = results.value(QStringLiteral("session_handle")).toString();
        // toString() gives nothing when the handle was sent as an object path instead of a string.
        if (m_pendingSession.isEmpty())
            m_pendingSession = results.value(QStringLiteral("session_handle")).value<QDBusObjectPath>().path();
        QList<PortalShortcut> shortcuts;
        // The accelerator's text serves as the id, so that onActivated() can parse it back into
        // the combination.
        for (const Accelerator &a : std::as_const(m_held))
            shortcuts.append({a.toString(),
                              {{QStringLiteral("description"), a.toString()},
                               {QStringLiteral("preferred_trigger"), preferredTrigger(a)}}});
        const QString token = newToken();
        m_bindRequest = requestPath(token).path();
        m_bus.connect(kService, m_bindRequest, kRequest, QStringLiteral("Response"), this,
                      SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
        QDBusMessage bind =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("BindShortcuts"));
        bind << QVariant::fromValue(QDBusObjectPath(m_pendingSession)) << QVariant::fromValue(shortcuts) << QString()
             << QVariantMap{{QStringLiteral("handle_token"), token}};
        m_bus.asyncCall(bind);
    } else if (path == m_bindRequest) {
        m_bindRequest.clear();
        if (response != 0) {
            qWarning("global shortcuts: the desktop did not bind the shortcuts (response %u)", response);
            Q_EMIT bound(false);
            return;
        }
        // Only a confirmed binding makes the session current, which lets onActivated() accept its
        // presses.
        m_session = m_pendingSession;
        Q_EMIT bound(true);
    }
}

void PortalShortcutBackend::onActivated(const QDBusObjectPath &session, const QString &id, qulonglong,
                                        const QVariantMap &)
{
    if (m_session.isEmpty() || session.path() != m_session)
        return;
    const Result<Accelerator> accelerator = Accelerator::parse(id);
    // Checked again because a released combination stays bound until the queued rebind has run.
    if (accelerator && m_held.contains(*accelerator))
        Q_EMIT pressed(*accelerator);
}

} // namespace wl
