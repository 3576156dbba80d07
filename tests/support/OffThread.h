#pragma once

#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent>

#include <type_traits>

namespace wl::test {

// Runs `f` on a pool thread and returns its result, while this thread's event loop keeps
// running (serving its own windows and clipboard, as the app's UI thread does while a pool
// task waits on another program). Returns when the task has finished, however long the
// machine takes.
template <class F>
auto offThread(F f)
{
    using R = std::invoke_result_t<F>;
    QFuture<R> future = QtConcurrent::run(std::move(f));
    QFutureWatcher<R> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<R>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
    return future.result();
}

} // namespace wl::test
