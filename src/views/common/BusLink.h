#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace wl {

class FrontEnd;

// A view's end of the event bus: emits events through its front end's host channel and
// passes on every event that arrives (always queued, never inside emitEvent).
// Thread: UI thread. The front end must outlive the link.
class BusLink : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *frontEnd READ frontEnd WRITE setFrontEnd NOTIFY frontEndChanged)

public:
    explicit BusLink(QObject *parent = nullptr);

    QObject *frontEnd() const;
    void setFrontEnd(QObject *frontEnd);

    // `payload` may be left out (the event then has none), or be a string or an object.
    Q_INVOKABLE void emitEvent(const QString &name, const QVariant &payload = QVariant());

Q_SIGNALS:
    void frontEndChanged();
    // `payload` is undefined when the emitter gave none.
    void received(const QString &name, const QVariant &payload);

private:
    QPointer<FrontEnd> m_frontEnd;
    QMetaObject::Connection m_connection;
};

} // namespace wl
