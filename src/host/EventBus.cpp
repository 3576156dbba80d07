/*
 * Queues each event to the bus's own thread, so listeners run after post() returns.
 */
#include "host/EventBus.h"

#include <QMetaObject>

namespace wl {

void EventBus::post(const QString &name, const QJsonValue &payload)
{
    QMetaObject::invokeMethod(
        this, [this, name, payload] { Q_EMIT delivered(name, payload); }, Qt::QueuedConnection);
}

} // namespace wl
