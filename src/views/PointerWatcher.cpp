/*
 * Watches the mouse through an event filter on the window the item is in. itemChange() moves the
 * filter along when the item enters another window or leaves its window, and eventFilter() turns
 * matching events into signals.
 */
#include "PointerWatcher.h"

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

void PointerWatcher::watch(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

bool PointerWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || !isVisible())
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonDblClick)
        return false;
    // The event carries window scene coordinates: for an untransformed item at (100, 50), scene
    // point (130, 60) becomes (30, 10) before the bounds test.
    const QPointF at = mapFromScene(static_cast<QMouseEvent *>(event)->scenePosition());
    if (!contains(at))
        return false;
    if (type == QEvent::MouseMove)
        Q_EMIT moved();
    else
        Q_EMIT doubleClicked();
    // False even after a signal, so the event goes on to the items below.
    return false;
}

} // namespace wl
