/*
 * Links a view to the event bus, converting payloads between QVariant and JSON in both directions.
 * Incoming events are re-sent as received(); outgoing ones go through emitEvent() and are dropped
 * while no front end is set.
 */
#include "views/common/BusLink.h"

#include "assistant/FrontEnd.h"
#include "assistant/HostChannel.h"

#include <QJSValue>
#include <QJsonValue>

namespace wl {

BusLink::BusLink(QObject *parent)
    : QObject(parent)
{
}

QObject *BusLink::frontEnd() const
{
    return m_frontEnd.data();
}

void BusLink::setFrontEnd(QObject *object)
{
    auto *fe = qobject_cast<FrontEnd *>(object);
    if (fe == m_frontEnd)
        return;
    // Ends the link to the previous front end, whose events would otherwise keep arriving beside
    // the new one's.
    disconnect(m_connection);
    m_frontEnd = fe;
    if (fe) {
        m_connection = connect(&fe->host(), &HostChannel::eventReceived, this,
                               [this](const QString &name, const QJsonValue &payload) {
                                   Q_EMIT received(name, payload.isUndefined() ? QVariant() : payload.toVariant());
                               });
    }
    Q_EMIT frontEndChanged();
}

void BusLink::emitEvent(const QString &name, const QVariant &payload)
{
    if (!m_frontEnd)
        return;
    QVariant value = payload;
    // A JavaScript object can arrive wrapped in a QJSValue, which has to be unwrapped before the
    // JSON conversion. A JavaScript undefined becomes an invalid QVariant here and so counts as no
    // payload.
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    const QJsonValue json = value.isValid() ? QJsonValue::fromVariant(value) : QJsonValue(QJsonValue::Undefined);
    m_frontEnd->host().emitEvent(name, json);
}

} // namespace wl
