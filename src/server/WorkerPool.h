#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace wl {

// A fixed set of threads running posted tasks in order, with a bounded queue.
//
//   WorkerPool pool(4, 256);
//   if (!pool.post([](bool cancelled) { ... })) answerBusy();
//
// A task gets `cancelled` true when stop() drops it before it ran; it must still finish
// whatever its caller waits for (e.g. answer "unavailable"). Thread: post() and stop() from
// any thread; tasks run on the pool's threads. Destruction stops the pool.
class WorkerPool
{
public:
    using Task = std::function<void(bool cancelled)>;

    WorkerPool(int threads, int maxQueued);
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    // False (and the task is not kept) when the queue is full or the pool is stopping.
    bool post(Task task);
    // Queued tasks run at once with cancelled = true, running tasks finish; then the threads
    // end. Idempotent.
    void stop();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_queue;
    std::vector<std::thread> m_threads;
    size_t m_maxQueued;
    bool m_stopping = false;
};

} // namespace wl
