/*
 * Turns the host's callbacks and blocking calls into coroutines that a window's front end can
 * await. Command and relay answers travel through a promise shared with the callback; store and
 * login calls run on the global pool and return a future. In both cases the coroutine resumes on
 * the thread that awaited. Events, window queries and the clipboard are handled directly, and the
 * channel's label tells the host which window is calling.
 */
#include "host/LocalHostChannel.h"

#include "bridge/KeyValueStore.h"
#include "host/Host.h"
#include "platform/LaunchAtLogin.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFuture>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <cmath>

// The info threshold is what keeps the debug lines of log() off by default.
Q_LOGGING_CATEGORY(lcConsole, "wordlark.console", QtInfoMsg)

namespace wl {

// Note: the futures are named before they are awaited. g++ 12 destroys a lambda's captures
// twice when the lambda is a temporary inside a co_await expression.

LocalHostChannel::LocalHostChannel(Host &host, QString label, WindowLookup windows, QObject *parent)
    : HostChannel(parent)
    , m_host(host)
    , m_label(std::move(label))
    , m_windows(std::move(windows))
{
    // Joins signal to signal, so the front end listens to its channel alone and needs no access to
    // the bus.
    connect(&m_host.bus(), &EventBus::delivered, this, &HostChannel::eventReceived);
}

// Parameters are taken by value, here and in the other coroutines, so that they live in the
// coroutine's frame across the wait.
QCoro::Task<Result<QJsonValue>> LocalHostChannel::invoke(QString command, QJsonObject args)
{
    QPromise<Result<QJsonValue>> promise;
    // Taken before the promise is moved away; the future stays tied to the same shared state.
    QFuture<Result<QJsonValue>> answer = promise.future();
    promise.start();
    // QPromise can only be moved, while std::function needs a callable it can copy, hence the
    // shared pointer.
    auto shared = std::make_shared<QPromise<Result<QJsonValue>>>(std::move(promise));
    m_host.invoke(command, args, m_label, [shared](Result<QJsonValue> r) {
        shared->addResult(std::move(r));
        // finish() is what wakes the waiting coroutine, so the result has to be added first.
        shared->finish();
    });
    co_return co_await answer;
}

QCoro::Task<ServiceResult<QString>> LocalHostChannel::request(QJsonObject args)
{
    // The relay answers on its I/O thread; the future brings the answer back to this one.
    auto promise = std::make_shared<QPromise<ServiceResult<QString>>>();
    QFuture<ServiceResult<QString>> answer = promise->future();
    promise->start();
    // Rejected arguments call back before request() returns; the future is then already finished
    // and co_await goes on without suspending.
    m_host.request(args, [promise](ServiceResult<QString> r) {
        promise->addResult(std::move(r));
        promise->finish();
    });
    co_return co_await answer;
}

// The task captures the store and copies of the strings, not the channel, so it does not depend on
// the channel's lifetime. The store belongs to the host, which must outlive the task.
QCoro::Task<Result<QJsonValue>> LocalHostChannel::storeGet(QString path, QString key)
{
    KeyValueStore *store = &m_host.settingsStore();
    auto work = [store, path, key] { return store->get(path, key); };
    QFuture<Result<QJsonValue>> future = QtConcurrent::run(QThreadPool::globalInstance(), work);
    co_return co_await future;
}

// Await this before calling storeSave() for the same path: two tasks on the pool have no fixed
// order, so a save started alongside could run first and miss the value.
QCoro::Task<Result<void>> LocalHostChannel::storeSet(QString path, QString key, QJsonValue value)
{
    KeyValueStore *store = &m_host.settingsStore();
    auto work = [store, path, key, value] { return store->set(path, key, value); };
    QFuture<Result<void>> future = QtConcurrent::run(QThreadPool::globalInstance(), work);
    co_return co_await future;
}

QCoro::Task<Result<void>> LocalHostChannel::storeSave(QString path)
{
    KeyValueStore *store = &m_host.settingsStore();
    auto work = [store, path] { return store->save(path); };
    QFuture<Result<void>> future = QtConcurrent::run(QThreadPool::globalInstance(), work);
    co_return co_await future;
}

QCoro::Task<Result<void>> LocalHostChannel::autostartEnable()
{
    const LaunchAtLogin *launch = &m_host.launchAtLogin();
    auto work = [launch] { return launch->enable(); };
    QFuture<Result<void>> future = QtConcurrent::run(QThreadPool::globalInstance(), work);
    co_return co_await future;
}

QCoro::Task<Result<void>> LocalHostChannel::autostartDisable()
{
    const LaunchAtLogin *launch = &m_host.launchAtLogin();
    auto work = [launch] { return launch->disable(); };
    QFuture<Result<void>> future = QtConcurrent::run(QThreadPool::globalInstance(), work);
    co_return co_await future;
}

QCoro::Task<Result<bool>> LocalHostChannel::autostartIsEnabled()
{
    const LaunchAtLogin *launch = &m_host.launchAtLogin();
    // The stated return type fixes the future's type to Result<bool>, even if isEnabled() returns
    // something that merely converts to it.
    auto work = [launch]() -> Result<bool> { return launch->isEnabled(); };
    QFuture<Result<bool>> future = QtConcurrent::run(QThreadPool::globalInstance(), work);
    co_return co_await future;
}

void LocalHostChannel::emitEvent(QString name, QJsonValue payload)
{
    m_host.bus().post(name, payload);
}

// Looked up at each call and not cached, so the answer follows windows that come and go. Null when
// the channel was given no lookup function.
QWindow *LocalHostChannel::ownWindow() const
{
    return m_windows ? m_windows(m_label) : nullptr;
}

// Takes any window's label, not just this channel's own; a window that cannot be found counts as
// not visible.
bool LocalHostChannel::isWindowVisible(const QString &label) const
{
    QWindow *w = m_windows ? m_windows(label) : nullptr;
    return w && w->isVisible();
}

// Rounds up so that fractional content is not cut off, then caps each side separately: 300.2 x 80
// with a maximum of 1000 x 60 becomes 301 x 60. Does nothing without a window.
void LocalHostChannel::setWindowSize(QSizeF size)
{
    // Within the window's largest size (the host caps a window at its monitor).
    if (QWindow *w = ownWindow())
        w->resize(QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))).boundedTo(w->maximumSize()));
}

QSizeF LocalHostChannel::windowSize() const
{
    QWindow *w = ownWindow();
    // Without a window the result is an invalid size (-1 x -1), which a caller can tell from an
    // empty one with isValid().
    return w ? QSizeF(w->size()) : QSizeF();
}

Result<void> LocalHostChannel::writeClipboard(QString text)
{
    // The clipboard needs a GUI application object; a process with a plain QCoreApplication, or
    // none, is turned away before Qt is asked for it.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return fail(QStringLiteral("no clipboard in this process"));
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return fail(QStringLiteral("no clipboard in this process"));
    // Names the ordinary clipboard; the X11 primary selection is left alone.
    clipboard->setText(text, QClipboard::Clipboard);
    return {};
}

void LocalHostChannel::log(QString line)
{
    // What the user types and what the service answers: debug output, off unless asked for
    // (QT_LOGGING_RULES="wordlark.console.debug=true"), since a desktop session keeps its
    // standard error in a file or the journal.
    qCDebug(lcConsole).noquote() << line;
}

ShortcutFacility *LocalHostChannel::globalShortcuts() const
{
    // Read from the services at each call, so a facility set after this channel was built is still
    // found; null while there is none.
    return m_host.services().shortcuts;
}

} // namespace wl
