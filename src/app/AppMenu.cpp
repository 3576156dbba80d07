/*
 * Turns key presses in the attached windows into menu item ids, and those ids into calls of the
 * two callbacks given at construction; the event filter sees a key before the window does.
 */
#include "app/AppMenu.h"

#include "views/common/ViewTools.h"

#include <QKeyEvent>
#include <QWindow>

namespace wl {

AppMenu::AppMenu(Emit emitEvent, std::function<void()> quit, QObject *parent)
    : QObject(parent)
    , m_emit(std::move(emitEvent))
    , m_quit(std::move(quit))
{
}

void AppMenu::attach(QWindow *window)
{
    window->installEventFilter(this);
}

void AppMenu::choose(const QString &id)
{
    if (id == QLatin1String("hide") || id == QLatin1String("hide_esc"))
        m_emit(QStringLiteral("global_hide"), QStringLiteral(""));
    else if (id == QLatin1String("quit"))
        m_quit();
}

bool AppMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // The modifiers are compared exactly, so Ctrl+Shift+W is not taken; the keypad bit is masked
    // out so that it cannot spoil a match.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier && key->key() == Qt::Key_W) {
        // While the keys are held, repeats are swallowed too but act only once.
        if (!key->isAutoRepeat())
            choose(QStringLiteral("hide"));
        return true;
    }
    if (mods == Qt::ControlModifier && key->key() == Qt::Key_Q) {
        if (!key->isAutoRepeat())
            choose(QStringLiteral("quit"));
        return true;
    }
    // A repeated Esc hides nothing and goes on to the window.
    if (mods == Qt::NoModifier && key->key() == Qt::Key_Escape && !key->isAutoRepeat()
        && !watched->property(kEscapeClaimedProperty).toBool())
        choose(QStringLiteral("hide_esc")); // and let the view see Esc too
    return QObject::eventFilter(watched, event);
}

} // namespace wl
