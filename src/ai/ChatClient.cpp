/*
 * Sends HTTP POST calls through libcurl and reports how each ended, with one I/O thread driving
 * the transfers. Callers on other threads only add to lists guarded by a mutex and wake that
 * thread, which alone touches the running transfers. A call goes from the queue, through a wait if
 * it asked for a pause, onto the multi handle, and ends in one place that frees it and then runs
 * its handler. The first call starts the thread; destroying the client answers the calls still
 * open and joins it.
 */
#include "ai/ChatClient.h"

#include "bridge/ProxySpec.h"

#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace wl {

namespace {

// One call on the I/O thread: its transfer and everything libcurl reads while it runs.
struct Transfer {
    ChatClient::CallId id = 0;
    // Must stay alive and unchanged during the transfer: libcurl reads the body straight from this
    // object instead of copying it.
    ChatCall call;
    ChatClient::Done done;
    CURL *easy = nullptr;
    curl_slist *headers = nullptr;
    QByteArray proxyAddress, proxyUser, proxyPassword;
    QByteArray response;
    QByteArray retryAfter;
    bool tooLarge = false;
    long status = -1; // read once the body starts
    // Starts zeroed, so an empty string means libcurl gave no text of its own.
    char error[CURL_ERROR_SIZE] = {};

    // The easy handle has to be off the multi handle by now. It goes before the header list, which
    // libcurl may use for as long as the handle exists.
    ~Transfer()
    {
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
};

// Runs inside curl_multi_perform for each piece of the body, after decompression, so the size
// limit counts decoded bytes.
size_t collectBody(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t n = size * count;
    // Checked before appending, so the stored body never passes the limit; one of exactly the
    // limit is still accepted.
    if (t->response.size() + qsizetype(n) > ChatClient::kMaxResponseBytes) {
        t->tooLarge = true;
        // A count other than the one offered makes libcurl end with CURLE_WRITE_ERROR; tooLarge
        // lets failureOf tell the reason.
        return 0; // aborts the transfer
    }
    t->response.append(data, qsizetype(n));
    if (t->call.onData) {
        if (t->status < 0)
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &t->status);
        // Only the body of a 2xx answer is streamed. An error body is still collected in response,
        // so the handler can read it with the status.
        if (t->status >= 200 && t->status < 300)
            t->call.onData(QByteArrayView(data, qsizetype(n)));
    }
    return n;
}

size_t collectHeader(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t n = size * count;
    const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
    // A new response (after a 100 Continue or through a proxy's CONNECT) starts afresh.
    if (line.startsWith("HTTP/")) {
        // Forgetting the status as well makes collectBody ask for it again, so an interim response
        // cannot decide whether the final body is streamed.
        t->retryAfter.clear();
        t->status = -1;
    } else if (line.toLower().startsWith("retry-after:"))
        t->retryAfter = line.mid(12).trimmed().left(64);
    // Lines of no interest must be acknowledged in full too, or libcurl aborts the transfer.
    return n;
}

// Covers transfers that libcurl could not complete. An HTTP status such as 404 or 500 does not
// come here, as it is a completed response.
ChatFailure failureOf(CURLcode code, const Transfer &t)
{
    // Copied into a QString, so the failure outlives the transfer that owns the buffer.
    const QString detail = QString::fromUtf8(t.error[0] ? t.error : curl_easy_strerror(code));
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return {ChatFailure::Timeout, detail};
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT: return {ChatFailure::Unreachable, detail};
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE: return {ChatFailure::Dropped, detail};
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE: return {ChatFailure::Tls, detail};
    case CURLE_WRITE_ERROR:
        if (t.tooLarge)
            return {ChatFailure::TooLarge,
                    QStringLiteral("answer larger than %1 bytes").arg(ChatClient::kMaxResponseBytes)};
        return {ChatFailure::Other, detail};
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return {ChatFailure::BadUrl, detail};
    default: return {ChatFailure::Other, detail};
    }
}

// Checks the call and builds its transfer; on error nothing is sent.
std::expected<void, ChatFailure> prepare(Transfer &t)
{
    const QUrl url(QString::fromUtf8(t.call.url), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return std::unexpected(ChatFailure{ChatFailure::BadUrl, QStringLiteral("not an http or https address")});
    if (!url.userInfo().isEmpty())
        return std::unexpected(ChatFailure{ChatFailure::BadUrl, QStringLiteral("address holds a user name")});
    std::optional<ProxySpec> proxy;
    if (!t.call.proxy.trimmed().isEmpty()) {
        auto parsed = ProxySpec::parse(t.call.proxy.trimmed());
        if (!parsed)
            return std::unexpected(ChatFailure{ChatFailure::BadProxy, parsed.error()});
        proxy = *parsed;
    }
    // A line break would end the Authorization line early and turn the rest of the key into
    // another header.
    if (t.call.key.contains('\r') || t.call.key.contains('\n'))
        return std::unexpected(ChatFailure{ChatFailure::Other, QStringLiteral("the key holds a line break")});

    CURL *e = t.easy = curl_easy_init();
    if (!e)
        return std::unexpected(ChatFailure{ChatFailure::Other, QStringLiteral("failed to build the HTTP client")});
    // Lets run() get from a finished handle back to its Transfer. The address stays valid because
    // the object lives on the heap and only its unique_ptr moves.
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error);
    curl_easy_setopt(e, CURLOPT_URL, t.call.url.constData());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L); // a provider endpoint does not move
    // Keeps libcurl from using signals for timeouts, which does not suit a process with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(t.call.connectTimeout.count()));
    // The clock starts when the transfer is added to the multi handle, so a pause asked for with
    // startAfter does not use up this time.
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(t.call.totalTimeout.count()));
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, ""); // whatever libcurl can decode
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &collectBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &collectHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // The explicit size keeps libcurl from measuring the body with strlen.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t.call.body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.call.body.constData());
    if (proxy) {
        t.proxyAddress = proxy->address();
        curl_easy_setopt(e, CURLOPT_PROXY, t.proxyAddress.constData());
        if (!proxy->user.isEmpty()) {
            t.proxyUser = proxy->user.toUtf8();
            t.proxyPassword = proxy->password.toUtf8();
            curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, t.proxyUser.constData());
            curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, t.proxyPassword.constData());
        }
        // A model on this machine is reached directly: a remote proxy cannot reach it.
        curl_easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    }
    t.headers = curl_slist_append(t.headers, "Content-Type: application/json");
    t.headers = curl_slist_append(t.headers, ("Accept: " + t.call.accept).constData());
    // An empty value removes the header, so libcurl does not hold back a larger body while it
    // waits for a 100 Continue.
    t.headers = curl_slist_append(t.headers, "Expect:");
    if (!t.call.key.isEmpty())
        t.headers = curl_slist_append(t.headers, ("Authorization: Bearer " + t.call.key).constData());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
    return {};
}

} // namespace

struct ChatClient::Loop {
    using Clock = std::chrono::steady_clock;
    // Used by the I/O thread alone, except for curl_multi_wakeup, which libcurl allows from any
    // thread.
    CURLM *multi = nullptr;
    std::mutex mutex;
    std::deque<std::unique_ptr<Transfer>> queued; // guarded by mutex
    std::vector<ChatClient::CallId> cancels;      // guarded by mutex
    std::vector<ChatClient::CallId> hurries;      // guarded by mutex
    bool stopping = false;                        // guarded by mutex
    // Counts calls from post() until just before their handler runs, whether queued, waiting or
    // running.
    std::atomic<qsizetype> inFlight{0};
    std::atomic<ChatClient::CallId> lastId{0};
    // libcurl (loaded on demand), the multi handle and the thread come with the first call.
    std::once_flag started;
    std::thread thread;

    // I/O thread only: calls waiting for their start, and transfers on the multi handle.
    std::unordered_map<ChatClient::CallId, std::pair<Clock::time_point, std::unique_ptr<Transfer>>> waiting;
    // Keyed by the raw pointer, so a finished handle is found directly through CURLINFO_PRIVATE;
    // finding one by id takes a scan.
    std::unordered_map<Transfer *, std::unique_ptr<Transfer>> running;

    void start()
    {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi = curl_multi_init();
        // Comes last, because run() uses multi at once.
        thread = std::thread([this] { run(); });
    }
    void run();
    // A call that prepare() refuses ends here without onStart having run. Otherwise onStart runs
    // before the handle is added, thus before any data arrives.
    void launch(std::unique_ptr<Transfer> t)
    {
        if (auto ok = prepare(*t); !ok) {
            finish(std::move(t), std::unexpected(ok.error()));
            return;
        }
        if (t->call.onStart)
            t->call.onStart();
        curl_multi_add_handle(multi, t->easy);
        Transfer *raw = t.get();
        running.emplace(raw, std::move(t));
    }
    // Takes the call off wherever it is; null when it has ended already.
    std::unique_ptr<Transfer> take(ChatClient::CallId id)
    {
        if (auto it = waiting.find(id); it != waiting.end()) {
            std::unique_ptr<Transfer> t = std::move(it->second.second);
            waiting.erase(it);
            return t;
        }
        for (auto it = running.begin(); it != running.end(); ++it) {
            if (it->first->id != id)
                continue;
            std::unique_ptr<Transfer> t = std::move(it->second);
            running.erase(it);
            curl_multi_remove_handle(multi, t->easy);
            return t;
        }
        return nullptr;
    }
    // The single way a call ends. The transfer is freed and the count lowered before the handler
    // runs, so a handler that reads inFlight() no longer finds its own call in it.
    void finish(std::unique_ptr<Transfer> t, ChatOutcome outcome)
    {
        ChatClient::Done done = std::move(t->done);
        t.reset();
        --inFlight;
        done(std::move(outcome));
    }
};

void ChatClient::Loop::run()
{
    auto nextAbandonCheck = Clock::now();
    for (;;) {
        std::deque<std::unique_ptr<Transfer>> fresh;
        std::vector<ChatClient::CallId> cancelled, hurried;
        bool stop = false;
        {
            std::lock_guard lock(mutex);
            // Swapping empties the lists in one short lock. Handlers then run without the mutex
            // held, so they can call post(), cancel() or startNow() without a deadlock.
            fresh.swap(queued);
            cancelled.swap(cancels);
            hurried.swap(hurries);
            stop = stopping;
        }
        const auto now = Clock::now();
        for (auto &t : fresh) {
            if (stop) {
                finish(std::move(t),
                       std::unexpected(ChatFailure{ChatFailure::Stopped, QStringLiteral("client stopped")}));
                continue;
            }
            if (t->call.startAfter.count() > 0) {
                // Read beforehand, since the order in which the arguments below are evaluated
                // could otherwise move t away before its id is read.
                const ChatClient::CallId id = t->id;
                waiting.emplace(id, std::make_pair(now + t->call.startAfter, std::move(t)));
                continue;
            }
            launch(std::move(t));
        }
        // Comes after the fresh calls were sorted in, so a call posted and cancelled within one
        // pass is found. An id that has already ended is ignored.
        for (ChatClient::CallId id : cancelled) {
            if (std::unique_ptr<Transfer> t = take(id))
                finish(std::move(t), std::unexpected(ChatFailure{ChatFailure::Cancelled, QStringLiteral("given up")}));
        }
        for (ChatClient::CallId id : hurried) {
            // Set to this pass's now, so the check further down launches the call in the same
            // pass. A call already running is not affected.
            if (auto it = waiting.find(id); it != waiting.end())
                it->second.first = now;
        }
        if (stop) {
            for (auto &[id, w] : waiting)
                finish(std::move(w.second),
                       std::unexpected(ChatFailure{ChatFailure::Stopped, QStringLiteral("client stopped")}));
            waiting.clear();
            // The handler gets its answer here, but the entry stays in the map with an empty
            // pointer; the thread returns without reading it again.
            for (auto &[raw, t] : running) {
                curl_multi_remove_handle(multi, raw->easy);
                finish(std::move(t),
                       std::unexpected(ChatFailure{ChatFailure::Stopped, QStringLiteral("client stopped")}));
            }
            return;
        }
        // Asks at most about every 100 ms, and only for running transfers, whether anybody still
        // wants the answer.
        if (const auto at = Clock::now(); at >= nextAbandonCheck) {
            nextAbandonCheck = at + std::chrono::milliseconds(100);
            for (auto it = running.begin(); it != running.end();) {
                if (!it->second->call.abandoned || !it->second->call.abandoned()) {
                    ++it;
                    continue;
                }
                curl_multi_remove_handle(multi, it->first->easy);
                std::unique_ptr<Transfer> t = std::move(it->second);
                it = running.erase(it);
                finish(
                    std::move(t),
                    std::unexpected(ChatFailure{ChatFailure::Stopped, QStringLiteral("nobody waits for the answer")}));
            }
        }
        // Calls whose wait is over go out; the poll below wakes for the next one.
        auto nextStart = Clock::time_point::max();
        for (auto it = waiting.begin(); it != waiting.end();) {
            if (it->second.first <= now) {
                std::unique_ptr<Transfer> t = std::move(it->second.second);
                it = waiting.erase(it);
                launch(std::move(t));
            } else {
                nextStart = std::min(nextStart, it->second.first);
                ++it;
            }
        }
        int active = 0;
        curl_multi_perform(multi, &active);
        int left = 0;
        while (CURLMsg *msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE)
                continue;
            Transfer *raw = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char **>(&raw));
            // The result is copied first because removing the handle makes msg invalid.
            const CURLcode code = msg->data.result;
            curl_multi_remove_handle(multi, msg->easy_handle);
            auto it = running.find(raw);
            if (it == running.end())
                continue;
            std::unique_ptr<Transfer> t = std::move(it->second);
            running.erase(it);
            if (code != CURLE_OK) {
                const ChatFailure failure = failureOf(code, *t);
                finish(std::move(t), std::unexpected(failure));
                continue;
            }
            ChatResponse response;
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &response.status);
            response.body = std::move(t->response);
            response.retryAfter = std::move(t->retryAfter);
            finish(std::move(t), std::move(response));
        }
        // With transfers running, the 100 ms cap keeps the abandoned check going even when no data
        // arrives.
        int waitMs = running.empty() ? 1000 : 100;
        if (nextStart != Clock::time_point::max()) {
            const auto until = std::chrono::duration_cast<std::chrono::milliseconds>(nextStart - Clock::now()).count();
            // The cast drops fractions, so 1 is added to avoid waking just too early: 39.6 ms left
            // gives 39, then 40. A start already past, say -5, gives -4 and is clamped to 0.
            waitMs = int(std::clamp<long long>(until + 1, 0, waitMs));
        }
        // A wakeup sent before this call begins still ends it at once, so anything queued since
        // the swap is not left until the timeout.
        curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
    }
}

ChatClient::ChatClient()
    : m_loop(std::make_unique<Loop>())
{
}

// Returns only after the open calls have been answered as Stopped on the I/O thread. It must not
// run inside a handler, because a thread cannot join itself.
ChatClient::~ChatClient()
{
    if (!m_loop->thread.joinable())
        return; // never used
    {
        std::lock_guard lock(m_loop->mutex);
        m_loop->stopping = true;
    }
    curl_multi_wakeup(m_loop->multi);
    m_loop->thread.join();
    // Comes after the join, when the thread has taken its transfers off the handle and no longer
    // uses it.
    curl_multi_cleanup(m_loop->multi);
}

// The handler runs on the I/O thread and may do so before this returns the id, for example when
// the address is refused.
ChatClient::CallId ChatClient::post(ChatCall call, Done done)
{
    std::call_once(m_loop->started, [loop = m_loop.get()] { loop->start(); });
    auto t = std::make_unique<Transfer>();
    // Counting up from 0 before use makes the first id 1, which leaves 0 free to mean no call.
    const CallId id = t->id = ++m_loop->lastId;
    t->call = std::move(call);
    t->done = std::move(done);
    // Raised before queueing, so the I/O thread cannot lower the count first.
    ++m_loop->inFlight;
    {
        std::lock_guard lock(m_loop->mutex);
        m_loop->queued.push_back(std::move(t));
    }
    curl_multi_wakeup(m_loop->multi);
    return id;
}

// Only leaves a request for the I/O thread. The handler then gets Cancelled, unless the call has
// ended in the meantime.
void ChatClient::cancel(CallId id)
{
    if (!m_loop->thread.joinable())
        return;
    {
        std::lock_guard lock(m_loop->mutex);
        m_loop->cancels.push_back(id);
    }
    curl_multi_wakeup(m_loop->multi);
}

// Cuts short the pause of a call that is still waiting for its start; for other ids nothing
// happens.
void ChatClient::startNow(CallId id)
{
    if (!m_loop->thread.joinable())
        return;
    {
        std::lock_guard lock(m_loop->mutex);
        m_loop->hurries.push_back(id);
    }
    curl_multi_wakeup(m_loop->multi);
}

qsizetype ChatClient::inFlight() const
{
    return m_loop->inFlight.load();
}

} // namespace wl
