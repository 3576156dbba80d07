/*
 * Reports mouse moves, presses, clicks and double clicks over the item without taking them from
 * other items. itemChange() follows the item from window to window and calls watch(), which
 * installs or removes one event filter on the application. eventFilter() then picks out the events
 * of m_window and emits the signals.
 */
#include "PointerWatcher.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickWindow>

namespace wl {

PointerWatcher::PointerWatcher(QQuickItem *parent)
    : QQuickItem(parent)
{
}

PointerWatcher::~PointerWatcher()
{
    watch(nullptr);
}

void PointerWatcher::itemChange(ItemChange change, const ItemChangeData &data)
{
    if (change == ItemSceneChange)
        watch(data.window);
    QQuickItem::itemChange(change, data);
}

// Moving straight from one window to another removes the filter and installs it again; a null
// window only removes it.
void PointerWatcher::watch(QQuickWindow *window)
{
    if (m_window == window)
        return;
    // On the application, not the window: an open popup's overlay filters the window's
    // events itself and may take them before a window filter installed earlier sees them.
    if (m_window)
        qApp->removeEventFilter(this);
    m_window = window;
    if (m_window)
        qApp->installEventFilter(this);
}

bool PointerWatcher::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application sees events for all its objects, so those not sent to this
    // window are dropped first.
    if (watched != m_window || !isVisible())
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonPress
        && type != QEvent::MouseButtonRelease)
        return false;
    // The event carries scene coordinates, while contains() expects the item's own.
    const bool inside = contains(mapFromScene(static_cast<QMouseEvent *>(event)->scenePosition()));
    switch (type) {
    case QEvent::MouseButtonPress:
        m_pressedInside = inside;
        if (inside)
            Q_EMIT pressed();
        break;
    case QEvent::MouseButtonRelease:
        // A click needs both ends inside: pressing on the item and releasing outside gives none,
        // nor does the reverse.
        if (m_pressedInside && inside)
            Q_EMIT clicked();
        m_pressedInside = false;
        break;
    case QEvent::MouseMove:
        if (inside)
            Q_EMIT moved();
        break;
    default:
        // Only the double click is left here, as other types returned above.
        if (inside)
            Q_EMIT doubleClicked();
        break;
    }
    // False lets the event travel on to its receiver, so the item only listens.
    return false;
}

} // namespace wl
