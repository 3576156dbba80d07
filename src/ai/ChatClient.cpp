#include "ai/ChatClient.h"

#include "bridge/ProxySpec.h"

#include <QUrl>

#include <curl/curl.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace wl {

namespace {

// One call on the I/O thread: its transfer and everything libcurl reads while it runs.
struct Transfer {
    ChatCall call;
    ChatClient::Done done;
    CURL *easy = nullptr;
    curl_slist *headers = nullptr;
    QByteArray proxyAddress, proxyUser, proxyPassword;
    QByteArray response;
    QByteArray retryAfter;
    bool tooLarge = false;
    char error[CURL_ERROR_SIZE] = {};

    ~Transfer()
    {
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
};

size_t collectBody(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t n = size * count;
    if (t->response.size() + qsizetype(n) > ChatClient::kMaxResponseBytes) {
        t->tooLarge = true;
        return 0; // aborts the transfer
    }
    t->response.append(data, qsizetype(n));
    return n;
}

size_t collectHeader(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t n = size * count;
    const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
    // A new response (after a 100 Continue or through a proxy's CONNECT) starts afresh.
    if (line.startsWith("HTTP/"))
        t->retryAfter.clear();
    else if (line.toLower().startsWith("retry-after:"))
        t->retryAfter = line.mid(12).trimmed().left(64);
    return n;
}

ChatFailure failureOf(CURLcode code, const Transfer &t)
{
    const QString detail = QString::fromUtf8(t.error[0] ? t.error : curl_easy_strerror(code));
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return {ChatFailure::Timeout, detail};
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return {ChatFailure::Unreachable, detail};
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return {ChatFailure::Dropped, detail};
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
        return {ChatFailure::Tls, detail};
    case CURLE_WRITE_ERROR:
        if (t.tooLarge)
            return {ChatFailure::TooLarge, QStringLiteral("answer larger than %1 bytes").arg(ChatClient::kMaxResponseBytes)};
        return {ChatFailure::Other, detail};
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return {ChatFailure::BadUrl, detail};
    default:
        return {ChatFailure::Other, detail};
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
    if (t.call.key.contains('\r') || t.call.key.contains('\n'))
        return std::unexpected(ChatFailure{ChatFailure::Other, QStringLiteral("the key holds a line break")});

    CURL *e = t.easy = curl_easy_init();
    if (!e)
        return std::unexpected(ChatFailure{ChatFailure::Other, QStringLiteral("failed to build the HTTP client")});
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error);
    curl_easy_setopt(e, CURLOPT_URL, t.call.url.constData());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L); // a provider endpoint does not move
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(t.call.connectTimeout.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(t.call.totalTimeout.count()));
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, ""); // whatever libcurl can decode
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &collectBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &collectHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_POST, 1L);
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
    t.headers = curl_slist_append(t.headers, "Accept: application/json");
    t.headers = curl_slist_append(t.headers, "Expect:");
    if (!t.call.key.isEmpty())
        t.headers = curl_slist_append(t.headers, ("Authorization: Bearer " + t.call.key).constData());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
    return {};
}

} // namespace

struct ChatClient::Loop {
    CURLM *multi = nullptr;
    std::mutex mutex;
    std::deque<std::unique_ptr<Transfer>> queued; // guarded by mutex
    bool stopping = false;                         // guarded by mutex
    std::atomic<qsizetype> inFlight{0};
    // libcurl (loaded on demand), the multi handle and the thread come with the first call.
    std::once_flag started;
    std::thread thread;

    void start()
    {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi = curl_multi_init();
        thread = std::thread([this] { run(); });
    }
    void run();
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
    std::unordered_map<Transfer *, std::unique_ptr<Transfer>> running;
    auto nextAbandonCheck = std::chrono::steady_clock::now();
    for (;;) {
        std::deque<std::unique_ptr<Transfer>> fresh;
        bool stop = false;
        {
            std::lock_guard lock(mutex);
            fresh.swap(queued);
            stop = stopping;
        }
        for (auto &t : fresh) {
            if (stop) {
                finish(std::move(t), std::unexpected(ChatFailure{ChatFailure::Stopped, QStringLiteral("client stopped")}));
                continue;
            }
            if (auto ok = prepare(*t); !ok) {
                finish(std::move(t), std::unexpected(ok.error()));
                continue;
            }
            curl_multi_add_handle(multi, t->easy);
            Transfer *raw = t.get();
            running.emplace(raw, std::move(t));
        }
        if (stop) {
            for (auto &[raw, t] : running) {
                curl_multi_remove_handle(multi, raw->easy);
                finish(std::move(t), std::unexpected(ChatFailure{ChatFailure::Stopped, QStringLiteral("client stopped")}));
            }
            return;
        }
        if (const auto now = std::chrono::steady_clock::now(); now >= nextAbandonCheck) {
            nextAbandonCheck = now + std::chrono::milliseconds(100);
            for (auto it = running.begin(); it != running.end();) {
                if (!it->second->call.abandoned || !it->second->call.abandoned()) {
                    ++it;
                    continue;
                }
                curl_multi_remove_handle(multi, it->first->easy);
                std::unique_ptr<Transfer> t = std::move(it->second);
                it = running.erase(it);
                finish(std::move(t), std::unexpected(ChatFailure{ChatFailure::Stopped, QStringLiteral("nobody waits for the answer")}));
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
        curl_multi_poll(multi, nullptr, 0, running.empty() ? 1000 : 100, nullptr);
    }
}

ChatClient::ChatClient()
    : m_loop(std::make_unique<Loop>())
{
}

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
    curl_multi_cleanup(m_loop->multi);
}

void ChatClient::post(ChatCall call, Done done)
{
    std::call_once(m_loop->started, [loop = m_loop.get()] { loop->start(); });
    auto t = std::make_unique<Transfer>();
    t->call = std::move(call);
    t->done = std::move(done);
    ++m_loop->inFlight;
    {
        std::lock_guard lock(m_loop->mutex);
        m_loop->queued.push_back(std::move(t));
    }
    curl_multi_wakeup(m_loop->multi);
}

qsizetype ChatClient::inFlight() const
{
    return m_loop->inFlight.load();
}

} // namespace wl
