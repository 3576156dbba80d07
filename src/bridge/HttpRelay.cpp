#include "bridge/HttpRelay.h"

#include "bridge/RelayCall.h"

#include <QJsonValue>

#include <curl/curl.h>
#include <pthread.h>
#include <signal.h>

#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace wl {

RelayRequest RelayRequest::fromArgs(const QJsonObject &args)
{
    RelayRequest r;
    r.url = args.value(QStringLiteral("url")).toString();
    r.method = args.value(QStringLiteral("method")).toString();
    r.body = args.value(QStringLiteral("body")).toString().toUtf8();
    const QJsonObject h = args.value(QStringLiteral("headers")).toObject();
    for (auto it = h.constBegin(); it != h.constEnd(); ++it)
        r.headers.append({it.key(), it.value().toString()});
    r.proxy = args.value(QStringLiteral("proxy")).toString();
    return r;
}

// One libcurl multi handle driven by one thread: every call in flight is a transfer on it,
// so a call waiting on the network holds no thread of its own.
struct HttpRelay::Impl {
    std::chrono::milliseconds timeout;
    CURLM *multi = nullptr;

    std::mutex mutex;                                // guards `incoming` and `stopping`
    std::deque<std::unique_ptr<RelayCall>> incoming; // sent, not yet seen by the I/O thread
    bool stopping = false;

    // libcurl, the multi handle and the I/O thread come with the first call: a relay that
    // is never used costs neither the library (loaded on demand) nor a thread.
    std::once_flag started;
    std::thread io;

    std::unordered_map<RelayCall *, std::unique_ptr<RelayCall>> active; // I/O thread only

    void start();
    void run();
    void startCalls();
    void collectFinished();
};

HttpRelay::HttpRelay(std::chrono::milliseconds totalTimeout)
    : d(std::make_unique<Impl>())
{
    d->timeout = totalTimeout;
}

HttpRelay::~HttpRelay()
{
    if (!d->io.joinable())
        return; // never used
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    curl_multi_wakeup(d->multi);
    d->io.join();
    curl_multi_cleanup(d->multi);
}

void HttpRelay::Impl::start()
{
    // Thread-safe since libcurl 7.84; the library stays initialised for the process.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi = curl_multi_init();
    io = std::thread([this] { run(); });
}

void HttpRelay::send(RelayRequest request, std::function<void(Result<QString>)> done)
{
    sendTyped(std::move(request), [done = std::move(done)](ServiceResult<QString> outcome) {
        if (outcome)
            done(std::move(*outcome));
        else
            done(fail(QStringLiteral("request: ") + outcome.error().detail));
    });
}

void HttpRelay::sendTyped(RelayRequest request, TypedDone done)
{
    std::call_once(d->started, [this] { d->start(); });
    auto call = std::make_unique<RelayCall>(std::move(request), std::move(done), d->timeout);
    {
        std::lock_guard lock(d->mutex);
        d->incoming.push_back(std::move(call));
    }
    curl_multi_wakeup(d->multi);
}

void HttpRelay::Impl::run()
{
    // Writes to a socket the peer has closed must fail with EPIPE, not kill the process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (stopping)
                break;
        }
        startCalls();
        int running = 0;
        curl_multi_perform(multi, &running);
        collectFinished();
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }

    // Shutting down: every call still waiting is answered (by its destructor) as failed.
    for (auto &[call, owner] : active)
        curl_multi_remove_handle(multi, call->easy());
    active.clear();
    std::deque<std::unique_ptr<RelayCall>> left;
    {
        std::lock_guard lock(mutex);
        left.swap(incoming);
    }
    left.clear(); // outside the lock: the answers may call send() again
}

void HttpRelay::Impl::startCalls()
{
    std::deque<std::unique_ptr<RelayCall>> batch;
    {
        std::lock_guard lock(mutex);
        batch.swap(incoming);
    }
    for (auto &call : batch) {
        if (auto started = call->start(); !started) {
            call->finish(failWith(ServiceError::Kind::Transport, started.error()));
            continue;
        }
        curl_multi_add_handle(multi, call->easy());
        RelayCall *key = call.get();
        active.emplace(key, std::move(call));
    }
}

void HttpRelay::Impl::collectFinished()
{
    int queued = 0;
    while (CURLMsg *msg = curl_multi_info_read(multi, &queued)) {
        if (msg->msg != CURLMSG_DONE)
            continue;
        CURL *easy = msg->easy_handle;
        const CURLcode code = msg->data.result; // msg is gone once the handle is removed
        RelayCall *call = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &call);
        curl_multi_remove_handle(multi, easy);

        auto outcome = call->hopFinished(code);
        if (!outcome) {
            curl_multi_add_handle(multi, call->easy()); // the next hop of a redirect
            continue;
        }
        call->finish(std::move(*outcome));
        active.erase(call);
    }
}

} // namespace wl
