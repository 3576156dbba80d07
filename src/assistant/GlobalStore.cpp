/*
 * Holds the window's shared interface state, such as the navigation value, the refresh flag and
 * the timed notice, and answers host events by changing it or emitting further events. The setters
 * signal only when a value really changes. The window operations are coroutines that send named
 * commands to the host through command(), stop at the first failure, and after showing a window
 * emit a refresh event.
 */
#include "assistant/GlobalStore.h"

#include "assistant/HostChannel.h"
#include "assistant/SettingStore.h"

namespace wl {

GlobalStore::GlobalStore(HostChannel &host, SettingStore &settings, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_settings(settings)
{
    m_noticeTimer.setSingleShot(true);
    // Precise: the notice goes when it says (a coarse timer may be 5 % late either way).
    m_noticeTimer.setTimerType(Qt::PreciseTimer);
    m_noticeTimer.setInterval(noticeMs);
    connect(&m_noticeTimer, &QTimer::timeout, this, [this] {
        // notify() starts the timer even when it takes a notice down, so without this check the
        // timeout would signal a change that did not happen.
        if (!m_noticeShown)
            return;
        m_noticeShown = false;
        Q_EMIT notificationUpdated();
    });
    // The style is not stored here: sketchStyle() reads the setting, so the setting's signal is
    // passed on as this store's own.
    connect(&m_settings, &SettingStore::sketchStyleUpdated, this, &GlobalStore::sketchStyleUpdated);
    connect(&m_host, &HostChannel::eventReceived, this, &GlobalStore::onEvent);
}

void GlobalStore::onEvent(const QString &name, const QJsonValue &)
{
    if (name == events::refresh) {
        // The flag flips because setRefresh() is silent for an equal value; setting it to true
        // each time would signal only once.
        setRefresh(!m_refresh);
        return;
    }
    // The tray's events concern the launcher; only its own front end answers them.
    if (m_host.windowLabel() != QLatin1String("main"))
        return;
    if (name == events::toggleWindow) {
        m_host.emitEvent(m_host.windowVisible() ? events::hide : events::show);
    } else if (name == events::openSetting) {
        // Set before the events go out, so whoever reacts to them finds the new value.
        setNav(QStringLiteral("setting"));
        m_host.emitEvent(events::show);
        m_host.emitEvent(events::refresh);
    }
}

QVariantMap GlobalStore::notification() const
{
    return {{QStringLiteral("show"), m_noticeShown}, {QStringLiteral("text"), m_noticeText}};
}

bool GlobalStore::sketchStyle() const
{
    return m_settings.sketchStyle();
}

void GlobalStore::setRefresh(bool v)
{
    if (m_refresh == v)
        return;
    m_refresh = v;
    Q_EMIT refreshUpdated();
}

void GlobalStore::setNav(const QString &v)
{
    if (m_nav == v)
        return;
    m_nav = v;
    Q_EMIT navUpdated();
}

void GlobalStore::setCopyable(const QString &v)
{
    // QString's == treats null and empty as equal, so the second test is needed to notice a move
    // between them.
    if (m_copyable == v && m_copyable.isNull() == v.isNull())
        return;
    m_copyable = v;
    Q_EMIT copyableUpdated();
}

void GlobalStore::setError(const QString &v)
{
    if (m_error == v)
        return;
    m_error = v;
    Q_EMIT errorUpdated();
}

void GlobalStore::notify(bool show, const QString &text)
{
    m_noticeTimer.stop();
    const bool changed = m_noticeText != text || m_noticeShown != show;
    m_noticeText = text;
    m_noticeShown = show;
    if (changed)
        Q_EMIT notificationUpdated();
    // Restarted even when nothing changed, so repeating the same notice gives it the full time
    // again without a signal.
    m_noticeTimer.start();
}

void GlobalStore::hide()
{
    m_host.emitEvent(events::hide);
    m_host.emitEvent(events::pickHide);
}

QCoro::Task<Result<void>> GlobalStore::copy(QString text, bool selectless, bool hideAfter)
{
    const Result<void> written = m_host.writeClipboard(text);
    // A failed write ends here: the windows stay up, no notice claims success, and copyable keeps
    // its value.
    if (!written)
        co_return written;
    if (hideAfter)
        hide();
    notify(true, QStringLiteral("已复制"));
    if (!selectless)
        setCopyable(text);
    co_return Result<void>{};
}

// The name is taken by value so that the coroutine's frame owns it across the await. The host's
// reply value is dropped; only an error is passed on.
QCoro::Task<Result<void>> GlobalStore::command(QString name)
{
    const Result<QJsonValue> r = co_await m_host.invoke(name, QJsonObject{});
    if (!r)
        co_return fail(r.error());
    co_return Result<void>{};
}

QCoro::Task<Result<void>> GlobalStore::exit()
{
    co_return co_await command(QStringLiteral("app_exit"));
}

QCoro::Task<Result<void>> GlobalStore::showWindow()
{
    const Result<void> shown = co_await command(QStringLiteral("show_spotlight_main"));
    if (!shown)
        co_return shown;
    m_host.emitEvent(events::refresh);
    co_return Result<void>{};
}

QCoro::Task<Result<void>> GlobalStore::hideWindow()
{
    co_return co_await command(QStringLiteral("hide_spotlight_main"));
}

QCoro::Task<Result<void>> GlobalStore::showPickWindow()
{
    // The position is set both before and after showing. A failing step ends the sequence, so
    // later steps and the refresh event are skipped.
    static const QString steps[] = {QStringLiteral("set_pick_pos"), QStringLiteral("show_spotlight_pick"),
                                    QStringLiteral("set_pick_pos")};
    for (const QString &step : steps) {
        const Result<void> done = co_await command(step);
        if (!done)
            co_return done;
    }
    m_host.emitEvent(events::refresh);
    co_return Result<void>{};
}

QCoro::Task<Result<void>> GlobalStore::focusPickWindow()
{
    co_return co_await command(QStringLiteral("focus_spotlight_pick"));
}

QCoro::Task<Result<void>> GlobalStore::blurPickWindow()
{
    co_return co_await command(QStringLiteral("blur_spotlight_pick"));
}

QCoro::Task<Result<void>> GlobalStore::hidePickWindow()
{
    co_return co_await command(QStringLiteral("hide_spotlight_pick"));
}

} // namespace wl
