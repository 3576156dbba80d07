/*
 * Moves an event filter from the old window to the new one when the window property changes, and
 * emits a signal for each key press the filter sees.
 */
#include "views/launcher/KeyWatcher.h"

#include <QKeyEvent>

namespace wl {

KeyWatcher::KeyWatcher(QObject *parent)
    : QObject(parent)
{
}

void KeyWatcher::setWindow(QWindow *window)
{
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
    Q_EMIT windowChanged();
}

bool KeyWatcher::eventFilter(QObject *watched, QEvent *event)
{
    // Auto-repeated presses are reported too, since isAutoRepeat is not consulted.
    if (watched == m_window && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        Q_EMIT pressed(key->key(), int(key->modifiers()));
    }
    return false;
}

} // namespace wl
