#pragma once

#include "bridge/HttpRelay.h"
#include "bridge/ProxySpec.h"

#include <curl/curl.h>

#include <chrono>
#include <optional>

namespace wl {

// One `request` invocation, followed through its redirects. Each hop is its own libcurl
// transfer, so that the proxy choice, the allowed schemes and the header rules are applied
// again to every URL the call visits.
// Thread: created, driven and destroyed on the relay's I/O thread only.
class RelayCall
{
public:
    using Done = std::function<void(ServiceResult<QString>)>;
    static constexpr int kMaxRedirects = 10;
    // The largest response body taken; a larger one fails the call.
    static constexpr qsizetype kMaxResponseBytes = 32 * 1024 * 1024;

    RelayCall(RelayRequest request, Done done, std::chrono::milliseconds totalTimeout);
    ~RelayCall();
    RelayCall(const RelayCall &) = delete;
    RelayCall &operator=(const RelayCall &) = delete;

    // Checks the proxy, the method, the headers and the URL, in that order, starts the
    // clock and builds the first hop. On error nothing has been sent.
    Result<void> start();

    // The current hop's transfer; owned by this call. Its CURLOPT_PRIVATE is `this`.
    CURL *easy() const { return m_easy; }

    // The current hop ended with `code` (the caller has taken it out of the multi handle).
    // Returns the call's outcome, or nothing when a redirect built a new hop in easy().
    std::optional<ServiceResult<QString>> hopFinished(CURLcode code);

    // Answers the caller; later calls do nothing.
    void finish(ServiceResult<QString> outcome);

private:
    Result<void> buildHop();
    void dropHop();
    std::optional<ServiceResult<QString>> followRedirect(long status, const char *location);
    static size_t collect(char *data, size_t size, size_t count, void *self);

    RelayRequest m_request; // method, body and headers change on some redirects
    Done m_done;
    std::chrono::milliseconds m_timeout;
    std::chrono::steady_clock::time_point m_deadline;

    std::optional<ProxySpec> m_proxy;
    QByteArray m_method;
    QList<QPair<QByteArray, QByteArray>> m_headers; // lower-case name, value
    QByteArray m_url;                               // the current hop's URL
    int m_redirects = 0;

    CURL *m_easy = nullptr;
    curl_slist *m_headerList = nullptr;
    QByteArray m_response;
    bool m_tooLarge = false;
    char m_error[CURL_ERROR_SIZE] = {};
};

} // namespace wl
