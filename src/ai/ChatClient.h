#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>

namespace wl {

// One POST of a JSON body to a provider endpoint.
struct ChatCall {
    QByteArray url;  // http or https only
    QByteArray body; // JSON
    QByteArray key;  // bearer key; empty: no Authorization header
    QString proxy;   // "" for none (libcurl then reads the proxy variables), else as ProxySpec
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds totalTimeout{30000};
    QByteArray accept = "application/json"; // the Accept header
    // Wait this long before sending (a pause in typing); cancel() within it sends nothing.
    std::chrono::milliseconds startAfter{0};
    // On the I/O thread: when the request goes out, and with each piece of a 2xx answer's
    // body as it arrives (the whole body also comes in the response).
    std::function<void()> onStart;
    std::function<void(QByteArrayView)> onData;
    // Asked on the I/O thread now and then (about every 100 ms) while the call runs; true
    // gives it up (it ends with Stopped). Must be quick. Empty: never.
    std::function<bool()> abandoned;
};

// What the provider answered, whatever its status.
struct ChatResponse {
    long status = 0;
    QByteArray body;
    QByteArray retryAfter; // the Retry-After header, when sent
};

// Why no answer came. `detail` never holds the key.
struct ChatFailure {
    enum Kind { BadUrl, BadProxy, Unreachable, Timeout, Dropped, Tls, TooLarge, Stopped, Cancelled, Other };
    Kind kind = Other;
    QString detail;
};

using ChatOutcome = std::expected<ChatResponse, ChatFailure>;

// An asynchronous HTTP client for provider calls: every call is a libcurl transfer driven by
// one multi handle on the client's own I/O thread, so a thousand slow calls hold no other
// thread. TLS peer and host verification are always on; only http and https are spoken.
// A call given up (cancel) is taken off the multi handle at once, which closes its connection:
// the provider sees the client go away and stops working for it.
// Thread: post(), cancel() and startNow() from any thread; `done` runs on the I/O thread,
// exactly once per call (with Stopped for calls still open when the client is destroyed,
// Cancelled for calls given up); keep it short. The destructor waits for the I/O thread.
class ChatClient
{
public:
    using Done = std::function<void(ChatOutcome)>;
    static constexpr qsizetype kMaxResponseBytes = 4 * 1024 * 1024;

    ChatClient();
    ~ChatClient();
    ChatClient(const ChatClient &) = delete;
    ChatClient &operator=(const ChatClient &) = delete;

    using CallId = quint64;
    CallId post(ChatCall call, Done done);
    // Gives the call up: not sent if it still waits, else its transfer is aborted. Its `done`
    // runs with Cancelled (unless it had already ended). Unknown ids are ignored.
    void cancel(CallId id);
    // Sends a call that waits for its startAfter at once.
    void startNow(CallId id);
    // Calls posted and not yet answered.
    qsizetype inFlight() const;

private:
    struct Loop;
    std::unique_ptr<Loop> m_loop;
};

} // namespace wl
