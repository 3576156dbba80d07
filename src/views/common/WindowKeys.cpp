/*
 * Installs itself as an event filter on the window it sits in and turns that window's key presses
 * and releases into signals carrying a WatchedKey. The filter follows the item: a scene change
 * moves it, and destruction removes it.
 */
#include "WindowKeys.h"

#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickWindow>

namespace wl {

WindowKeys::WindowKeys(QQuickItem *parent)
    : QQuickItem(parent)
{
}

WindowKeys::~WindowKeys()
{
    watch(nullptr);
}

void WindowKeys::itemChange(ItemChange change, const ItemChangeData &data)
{
    if (change == ItemSceneChange)
        watch(data.window);
    QQuickItem::itemChange(change, data);
}

void WindowKeys::watch(QQuickWindow *window)
{
    // Installing the same filter again would move it ahead of watchers added later, so an
    // unchanged window is left alone.
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

bool WindowKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    WatchedKey report;
    // Lives on this stack frame only; QML must never collect it.
    QQmlEngine::setObjectOwnership(&report, QQmlEngine::CppOwnership);
    report.key = key->key();
    report.modifiers = int(key->modifiers());
    report.text = key->text();
    report.isAutoRepeat = key->isAutoRepeat();
    if (event->type() == QEvent::KeyPress)
        Q_EMIT pressed(&report);
    else
        Q_EMIT released(&report);
    // Directly connected handlers have run by now, so `accepted` holds their answer; true ends the
    // event here.
    return report.accepted;
}

} // namespace wl
