/*
 * Runs posted jobs one after another on a single thread, started by the first post(), which
 * appends under the mutex and then wakes the thread to take the front job.
 */
#include "ai/ReadQueue.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace wl::ReadQueue {

namespace {

struct Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
};

// Made once and never freed: the detached thread may outlive every static destructor.
Queue &queue()
{
    static Queue *q = [] {
        auto *made = new Queue;
        std::thread([made] {
            for (;;) {
                std::function<void()> job;
                {
                    std::unique_lock lock(made->mutex);
                    made->wake.wait(lock, [made] { return !made->jobs.empty(); });
                    job = std::move(made->jobs.front());
                    made->jobs.pop_front();
                }
                // Runs with the mutex released, so post() never waits for a long job and a job may
                // post another. An exception leaving a job would end the process.
                job();
            }
        }).detach();
        return made;
    }();
    return *q;
}

} // namespace

void post(std::function<void()> job)
{
    Queue &q = queue();
    {
        std::lock_guard lock(q.mutex);
        q.jobs.push_back(std::move(job));
    }
    q.wake.notify_one();
}

} // namespace wl::ReadQueue
