/*
 * Serves both ends of the app's session-bus link. On the serving side, claim() exports the object
 * and then requests the bus name, and each exported slot hands its stored callback to later(). On
 * the calling side, the free functions look for that name and send one blocking method call, whose
 * reply is sorted into an outcome. Both sides take name, path and interface from the same static
 * functions, so they cannot drift apart.
 */
#include "app/RemoteControl.h"

#include "app/AppConfig.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QTimer>

namespace wl {

QString RemoteControl::serviceName()
{
    return appConfig().identifier;
}

QString RemoteControl::objectPath()
{
    // com.vintral.translator -> /com/vintral/translator
    return QLatin1Char('/') + appConfig().identifier.split(QLatin1Char('.')).join(QLatin1Char('/'));
}

QString RemoteControl::interfaceName()
{
    return appConfig().identifier;
}

RemoteControl::RemoteControl(Actions actions, QObject *parent)
    : QObject(parent)
    , m_actions(std::move(actions))
{
}

RemoteControl::~RemoteControl()
{
    // Set once the object is exported, even if the name then went to another process, so a failed
    // claim is cleaned up too. The bus refuses to release a name this connection does not own, so
    // the real owner keeps it.
    if (!m_exported)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(objectPath());
    // The name goes with the connection when the process ends; giving it back here lets a
    // new instance start while this one is still tearing down.
    bus.unregisterService(serviceName());
}

RemoteControl::Claim RemoteControl::claim(QString *why)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (why)
            *why = bus.lastError().message();
        return Claim::NoBus;
    }
    // Exported before the name is requested, so whoever sees the name can already reach the slots.
    // A second claim() on a live object fails here, because the path is already in use.
    if (!bus.registerObject(objectPath(), this, QDBusConnection::ExportScriptableSlots)) {
        if (why)
            *why = QStringLiteral("cannot export %1 on the session bus").arg(objectPath());
        return Claim::NoBus;
    }
    m_exported = true;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        serviceName(), QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    // An invalid reply is an error from the bus, not a lost race, so it must not be reported as
    // TakenByOther.
    if (!reply.isValid()) {
        if (why)
            *why = reply.error().message();
        return Claim::NoBus;
    }
    if (reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return Claim::Owned;
    return Claim::TakenByOther;
}

void RemoteControl::later(const std::function<void()> &action)
{
    // An empty callback is skipped, since invoking it would throw. With this object as context, a
    // queued action is dropped if the object is destroyed first.
    if (action)
        QTimer::singleShot(0, this, action);
}

void RemoteControl::Toggle()
{
    later(m_actions.toggle);
}
void RemoteControl::Show()
{
    later(m_actions.show);
}
void RemoteControl::PickTranslate()
{
    later(m_actions.pickTranslate);
}
void RemoteControl::PickPolish()
{
    later(m_actions.pickPolish);
}
void RemoteControl::PickOcr()
{
    later(m_actions.pickOcr);
}
void RemoteControl::ShowSettings()
{
    later(m_actions.showSettings);
}
void RemoteControl::Quit()
{
    later(m_actions.quit);
}

bool remoteInstanceRunning()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const QDBusReply<bool> reply = bus.interface()->isServiceRegistered(RemoteControl::serviceName());
    return reply.isValid() && reply.value();
}

RemoteCallOutcome callRemoteInstance(const QString &method, int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return {RemoteCallOutcome::NoBus, bus.lastError().message()};
    QDBusMessage call = QDBusMessage::createMethodCall(RemoteControl::serviceName(), RemoteControl::objectPath(),
                                                       RemoteControl::interfaceName(), method);
    call.setAutoStartService(false);
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    // Done means the slot returned, which is when its action was queued, not when it finished.
    if (reply.type() == QDBusMessage::ReplyMessage)
        return {RemoteCallOutcome::Done, {}};
    const QString error = reply.errorName();
    // Both errors mean the name has no owner, which lets a starting process carry on as the first
    // instance. A timeout lands in Failed instead.
    if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return {RemoteCallOutcome::NotRunning, reply.errorMessage()};
    return {RemoteCallOutcome::Failed, reply.errorMessage().isEmpty() ? error : reply.errorMessage()};
}

} // namespace wl
