#pragma once

#include <QJsonValue>
#include <QObject>
#include <QString>

namespace wl {

// The app-wide event channel: an event posted by any front end or by the host reaches every
// listener (each window's channel), the poster included.
// Thread: UI thread. post() never delivers inside the call: `delivered` is emitted later, from
// the event loop, once per posted event, in posting order.
class EventBus : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // `payload` Undefined: the poster gave none.
    void post(const QString &name, const QJsonValue &payload = QJsonValue(QJsonValue::Undefined));

Q_SIGNALS:
    void delivered(const QString &name, const QJsonValue &payload);
};

} // namespace wl
