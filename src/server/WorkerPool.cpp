/*
 * Runs posted tasks on a fixed number of threads that share one mutex-guarded state. post()
 * appends to the queue and wakes a thread, and run() is the loop in which a thread takes tasks
 * from the front. stop() closes the queue, cancels what is left in it and waits for the running
 * count to reach zero.
 */
#include "server/WorkerPool.h"

#include <algorithm>

namespace wl {

WorkerPool::WorkerPool(int threads, int maxQueued)
    : m_state(std::make_shared<State>())
{
    m_state->maxQueued = size_t(std::max(1, maxQueued));
    const int n = std::max(1, threads);
    m_threads.reserve(size_t(n));
    // The thread captures the shared state and not `this`, so one that stop() detaches can outlive
    // the pool object.
    for (int i = 0; i < n; ++i)
        m_threads.emplace_back([state = m_state] { run(state); });
}

WorkerPool::~WorkerPool()
{
    stop();
}

bool WorkerPool::post(Task task)
{
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->stopping || m_state->queue.size() >= m_state->maxQueued)
            return false;
        m_state->queue.push_back(std::move(task));
    }
    m_state->wake.notify_one();
    return true;
}

bool WorkerPool::stop(std::chrono::milliseconds wait)
{
    if (m_threads.empty()) // stopped before: its threads are joined or left to end alone
        return true;
    std::deque<Task> dropped;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
        dropped.swap(m_state->queue);
    }
    m_state->wake.notify_all();
    // Called with the lock released, so a dropped task may itself call post(), which takes the
    // same mutex and by now returns false.
    for (Task &task : dropped)
        task(true);
    bool finished = true;
    {
        std::unique_lock lock(m_state->mutex);
        const auto done = [this] { return m_state->running == 0; };
        if (wait == std::chrono::milliseconds::max())
            m_state->idle.wait(lock, done);
        else
            finished = m_state->idle.wait_for(lock, wait, done);
    }
    for (std::thread &t : m_threads) {
        if (!t.joinable())
            continue;
        if (finished)
            t.join();
        else
            t.detach(); // holds its own reference to the state
    }
    m_threads.clear();
    return finished;
}

void WorkerPool::run(const std::shared_ptr<State> &state)
{
    for (;;) {
        Task task;
        {
            std::unique_lock lock(state->mutex);
            state->wake.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
            // Awake with an empty queue means stopping is set.
            if (state->queue.empty())
                return;
            task = std::move(state->queue.front());
            state->queue.pop_front();
            // Counted under the lock that took the task out, so stop() finds it either queued or
            // running, never in between.
            ++state->running;
        }
        task(false);
        {
            std::lock_guard lock(state->mutex);
            --state->running;
        }
        state->idle.notify_all();
    }
}

} // namespace wl
