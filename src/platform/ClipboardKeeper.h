#pragma once

#include "core/Result.h"

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace wl {

// Runs `serve` in a detached grandchild process nobody has to reap, and returns once the child
// in between has ended; false when no process could be made. `serve` must end with _exit.
template <class Serve>
bool runDetached(Serve &&serve)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (::fork() == 0)
            serve();
        _exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return true;
}

// What every clipboard keeper shares: a thread of its own that puts saved contents back as the
// clipboard and keeps serving them, restore() handing contents in and waiting for the thread's
// outcome, and the stop that lets the thread hand what it still holds over before it ends. A
// backend derives from it and writes the thread's steps: begin(), offer() for each restore,
// idle() between them, end(); `Contents` is its saved clipboard.
// Thread: restore() may be called from any thread; stop() and destruction from a thread other
// than the keeper's own. The steps run on the keeper's thread. A derived class calls stop() in
// its destructor, before its own members go away.
template <class Contents>
class ClipboardKeeper
{
public:
    ClipboardKeeper(const ClipboardKeeper &) = delete;
    ClipboardKeeper &operator=(const ClipboardKeeper &) = delete;

    // Offers `contents` as the clipboard. Blocks until the keeper's thread answers, or for the
    // answer wait given at construction; starts the thread first when it is not running (never
    // started, stopped, or ended by itself).
    Result<void> restore(Contents contents)
    {
        std::unique_lock l(m_mutex);
        if (!ensureThread())
            return fail(QStringLiteral("cannot start the clipboard keeper"));
        m_pending = std::move(contents);
        const quint64 ticket = ++m_asked;
        wake();
        // An answer to an earlier restore that came too late is not this one's.
        const auto answered = [&] { return m_answered >= ticket; };
        if (m_answerWait) {
            if (!m_cv.wait_for(l, *m_answerWait, answered))
                return fail(QStringLiteral("the clipboard keeper did not answer"));
        } else {
            m_cv.wait(l, answered);
        }
        return m_outcome;
    }

protected:
    // `answerWait`: how long restore() waits for the thread (none: until it answers).
    // `endedError`: what a restore() still waiting when the thread ends by itself is told.
    ClipboardKeeper(std::optional<std::chrono::milliseconds> answerWait, QString endedError)
        : m_answerWait(answerWait)
        , m_endedError(std::move(endedError))
    {
    }

    ~ClipboardKeeper()
    {
        stop();
        for (int fd : m_wake)
            if (fd >= 0)
                ::close(fd);
    }

    // Asks the thread to end and waits until it has (after its end()); a later restore()
    // starts it again.
    void stop()
    {
        {
            std::lock_guard l(m_mutex);
            m_stop = true;
        }
        if (m_wake[1] >= 0)
            wake();
        if (m_thread.joinable())
            m_thread.join();
    }

    // Keeper thread, when it starts (again, after an end).
    virtual void begin() {}
    // Keeper thread: offers `contents` as the clipboard; the outcome is restore()'s.
    virtual Result<void> offer(Contents contents) = 0;
    // Keeper thread, after begin() and after each offer(): waits with sleep() for the next
    // restore() or stop() and serves the clipboard meanwhile. False when the thread cannot go
    // on (then a restore() still waiting is told `endedError`, and the next one starts the
    // thread again).
    virtual bool idle() = 0;
    // Keeper thread, last: hands over what it still holds (the process may be ending).
    virtual void end() {}

    // Keeper thread: waits until restore() or stop() wakes the thread, `fd` has input (-1:
    // none), or `timeoutMs` have passed (-1: no limit). The revents of `fd`; -1 when the wait
    // itself failed.
    int sleep(int fd, int timeoutMs)
    {
        pollfd p[2] = {{m_wake[0], POLLIN, 0}, {fd, POLLIN, 0}};
        if (::poll(p, fd >= 0 ? 2 : 1, timeoutMs) < 0 && errno != EINTR)
            return -1;
        if (p[0].revents & POLLIN)
            drainWake();
        return fd >= 0 ? p[1].revents : 0;
    }

private:
    // Under m_mutex.
    bool ensureThread()
    {
        if (m_running)
            return true;
        if (m_thread.joinable())
            m_thread.join(); // an earlier thread that ended by itself
        if (m_wake[0] < 0 && ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        m_running = true;
        m_stop = false;
        m_thread = std::thread([this] { run(); });
        return true;
    }

    void wake()
    {
        const char b = 1;
        [[maybe_unused]] auto n = ::write(m_wake[1], &b, 1);
    }
    void drainWake()
    {
        char buf[64];
        while (::read(m_wake[0], buf, sizeof buf) > 0) {}
    }

    void run()
    {
        begin();
        for (;;) {
            std::optional<Contents> job;
            quint64 ticket = 0;
            {
                std::lock_guard l(m_mutex);
                if (m_stop)
                    break;
                job = std::move(m_pending);
                m_pending.reset();
                ticket = m_asked;
                if (job)
                    drainWake(); // its wake-up: idle() sleeps until the next one
            }
            if (job) {
                Result<void> outcome = offer(std::move(*job));
                std::lock_guard l(m_mutex);
                m_outcome = std::move(outcome);
                m_answered = ticket;
                m_cv.notify_all();
            }
            if (!idle())
                break;
        }
        end();
        std::lock_guard l(m_mutex);
        m_running = false;
        if (m_pending) {
            m_pending.reset();
            m_outcome = fail(m_stop ? QStringLiteral("the clipboard keeper stopped") : m_endedError);
            m_answered = m_asked;
            m_cv.notify_all();
        }
    }

    const std::optional<std::chrono::milliseconds> m_answerWait;
    const QString m_endedError;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::thread m_thread;
    int m_wake[2] = {-1, -1};
    bool m_running = false;
    bool m_stop = false;
    std::optional<Contents> m_pending;
    quint64 m_asked = 0;    // restores made
    quint64 m_answered = 0; // the latest restore answered
    Result<void> m_outcome; // its answer
};

} // namespace wl
