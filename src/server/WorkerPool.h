#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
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
// any thread; tasks run on the pool's threads. Destruction stops the pool, waiting for
// running tasks.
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
    // Queued tasks run at once with cancelled = true; running tasks get up to `wait` to
    // finish. True when they all did; otherwise the threads still running are left to end
    // on their own after their task (which must then touch nothing the caller frees).
    // Later calls return at once.
    bool stop(std::chrono::milliseconds wait = std::chrono::milliseconds::max());

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable idle;
        std::deque<Task> queue;
        size_t maxQueued = 1;
        int running = 0;
        bool stopping = false;
    };
    static void run(const std::shared_ptr<State> &state);

    std::shared_ptr<State> m_state;
    std::vector<std::thread> m_threads;
};

} // namespace wl
