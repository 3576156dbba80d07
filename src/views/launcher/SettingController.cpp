/*
 * Starts the front end's asynchronous settings and shortcut operations and turns their outcomes
 * into properties for the page. Each operation passes its task to track, which waits for the
 * result and then updates the error and, for init, the ready flag. Operations may overlap and
 * share one error, so the one that finishes last decides what it says. The front end must be set
 * before init, which otherwise returns without ever making the controller ready.
 */
#include "SettingController.h"

#include "assistant/FrontEnd.h"

namespace wl {

SettingController::SettingController(QObject *parent)
    : QObject(parent)
{
}

QObject *SettingController::frontEnd() const
{
    return m_frontEnd.data();
}

void SettingController::setFrontEnd(QObject *object)
{
    auto *fe = qobject_cast<FrontEnd *>(object);
    // The first FrontEnd is kept: a later one, null or an object of another type is ignored
    // without a signal.
    if (!fe || m_frontEnd)
        return;
    m_frontEnd = fe;
    Q_EMIT frontEndChanged();
}

void SettingController::setError(const QString &error)
{
    if (m_error == error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void SettingController::track(QCoro::Task<Result<void>> task, Step kind, bool marksReady)
{
    // The lambda captures nothing and takes all it needs as parameters, because a coroutine keeps
    // its parameters in its own frame, while captures would die with this temporary lambda at the
    // first suspension.
    [](QPointer<SettingController> self, QCoro::Task<Result<void>> task, Step kind, bool marksReady) -> QCoro::Task<> {
        const Result<void> done = co_await std::move(task);
        // The controller may have been destroyed while the task ran, so no member is touched
        // before this check.
        if (!self)
            co_return;
        if (done)
            self->setError(QString());
        else
            self->setError(kind == Step::Shortcut ? QStringLiteral("shortcut") : QStringLiteral("store"));
        // Comes after the error is set, so that a handler of readyChanged already reads the
        // outcome of init.
        if (marksReady && !self->m_ready) {
            self->m_ready = true;
            Q_EMIT self->readyChanged();
        }
    }(this, std::move(task), kind, marksReady);
}

void SettingController::init()
{
    if (!m_frontEnd)
        return;
    if (SettingShortcuts *shortcuts = m_frontEnd->shortcuts())
        track(shortcuts->init(), Step::Shortcut, true);
    else
        track(m_frontEnd->setting()->load(), Step::Store, true);
}

// Without shortcut operations this does nothing and leaves an earlier error standing; the other
// shortcut switches behave alike.
void SettingController::switchTranslateShortcut()
{
    if (m_frontEnd && m_frontEnd->shortcuts())
        track(m_frontEnd->shortcuts()->switchTranslateShortcut(), Step::Shortcut);
}

void SettingController::switchPickTranslateShortcut()
{
    if (m_frontEnd && m_frontEnd->shortcuts())
        track(m_frontEnd->shortcuts()->switchPickTranslateShortcut(), Step::Shortcut);
}

void SettingController::switchPickPolishShortcut()
{
    if (m_frontEnd && m_frontEnd->shortcuts())
        track(m_frontEnd->shortcuts()->switchPickPolishShortcut(), Step::Shortcut);
}

void SettingController::switchPickOcrShortcut()
{
    if (m_frontEnd && m_frontEnd->shortcuts())
        track(m_frontEnd->shortcuts()->switchPickOcrShortcut(), Step::Shortcut);
}

void SettingController::switchAutoLaunch(bool value)
{
    if (m_frontEnd)
        track(m_frontEnd->setting()->switchAutoLaunch(value), Step::Store);
}

void SettingController::switchDefaultUseAI(bool value)
{
    if (m_frontEnd)
        track(m_frontEnd->setting()->switchDefaultUseAI(value), Step::Store);
}

void SettingController::switchSketchStyle(bool value)
{
    if (m_frontEnd)
        track(m_frontEnd->setting()->switchSketchStyle(value), Step::Store);
}

void SettingController::switchProxyEnabled(bool value)
{
    if (m_frontEnd)
        track(m_frontEnd->setting()->switchProxyEnabled(value), Step::Store);
}

void SettingController::saveProxyURL(const QString &text)
{
    if (m_frontEnd)
        track(m_frontEnd->setting()->saveProxyURL(text), Step::Store);
}

} // namespace wl
