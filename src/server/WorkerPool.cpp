#include "server/WorkerPool.h"

#include <algorithm>

namespace wl {

WorkerPool::WorkerPool(int threads, int maxQueued)
    : m_maxQueued(size_t(std::max(1, maxQueued)))
{
    const int n = std::max(1, threads);
    m_threads.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        m_threads.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool()
{
    stop();
}

bool WorkerPool::post(Task task)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping || m_queue.size() >= m_maxQueued)
            return false;
        m_queue.push_back(std::move(task));
    }
    m_wake.notify_one();
    return true;
}

void WorkerPool::stop()
{
    std::deque<Task> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        dropped.swap(m_queue);
    }
    m_wake.notify_all();
    for (Task &task : dropped)
        task(true);
    for (std::thread &t : m_threads) {
        if (t.joinable() && t.get_id() != std::this_thread::get_id())
            t.join();
    }
}

void WorkerPool::run()
{
    for (;;) {
        Task task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            task = std::move(m_queue.front());
            m_queue.pop_front();
        }
        task(false);
    }
}

} // namespace wl
