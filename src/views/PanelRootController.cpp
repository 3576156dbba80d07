/*
 * Starts a window's panel through its front end and then turns host events into calls on the
 * global store. setFrontEnd() connects to the event channel and queues start(); onEvent() handles
 * what arrives from then on. The front end's label, "main" or anything else, decides both the
 * start command and the pair of events followed.
 */
#include "views/PanelRootController.h"

#include "assistant/FrontEnd.h"
#include "assistant/HostChannel.h"
#include "assistant/SettingShortcuts.h"

namespace wl {

PanelRootController::PanelRootController(QObject *parent)
    : QObject(parent)
{
}

QObject *PanelRootController::frontEnd() const
{
    return m_frontEnd.data();
}

void PanelRootController::setFrontEnd(QObject *object)
{
    auto *fe = qobject_cast<FrontEnd *>(object);
    // The first valid front end stays: a null, an object of another type or a second front end is
    // ignored without a signal.
    if (!fe || m_frontEnd)
        return;
    m_frontEnd = fe;
    // Connected before start() is queued, so an event that arrives ahead of the start is still
    // handled.
    connect(&fe->host(), &HostChannel::eventReceived, this,
            [this](const QString &name, const QJsonValue &) { onEvent(name); });
    // Once the window is fully built (the next turn of the event loop), not inside its
    // creation.
    QMetaObject::invokeMethod(this, &PanelRootController::start, Qt::QueuedConnection);
    Q_EMIT frontEndChanged();
}

void PanelRootController::start()
{
    FrontEnd *fe = m_frontEnd.data();
    // start() runs from the event loop, by which time the front end may be gone.
    if (!fe)
        return;
    const bool launcher = fe->label() == QLatin1String("main");
    // Started, not awaited: the tasks finish on their own.
    fe->host().invoke(launcher ? QStringLiteral("init_spotlight_main") : QStringLiteral("init_spotlight_pick"), {});
    if (launcher && fe->shortcuts())
        fe->shortcuts()->init();
}

void PanelRootController::onEvent(const QString &name)
{
    FrontEnd *fe = m_frontEnd.data();
    if (!fe)
        return;
    GlobalStore *global = fe->global();
    // Each window reacts to its own pair only; the other window's events pass without effect.
    if (fe->label() == QLatin1String("main")) {
        if (name == events::show)
            global->showWindow();
        else if (name == events::hide)
            global->hideWindow();
    } else {
        if (name == events::pickShow)
            global->showPickWindow();
        else if (name == events::pickHide)
            global->hidePickWindow();
    }
}

} // namespace wl
