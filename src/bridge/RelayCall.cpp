#include "bridge/RelayCall.h"

#include "bridge/CharsetDecoder.h"
#include "bridge/HttpSyntax.h"

#include <algorithm>

namespace wl {

namespace {

std::unexpected<ServiceError> transport(QString detail)
{
    return failWith(ServiceError::Kind::Transport, std::move(detail));
}

// A numeric Retry-After header in seconds, or -1.
int retryAfterOf(CURL *easy)
{
    curl_header *h = nullptr;
    if (curl_easy_header(easy, "Retry-After", 0, CURLH_HEADER, -1, &h) != CURLHE_OK || !h)
        return -1;
    bool ok = false;
    const int seconds = QByteArray(h->value).trimmed().toInt(&ok);
    return ok && seconds >= 0 ? seconds : -1;
}

struct UrlParts {
    QByteArray scheme; // lower case
    QByteArray host;
    long port = 0;
};

struct UrlCloser {
    void operator()(CURLU *u) const { curl_url_cleanup(u); }
};

// Parses with libcurl's own URL parser, so the check and the transfer agree.
Result<UrlParts> parseUrl(const QByteArray &url)
{
    std::unique_ptr<CURLU, UrlCloser> u(curl_url());
    if (!u)
        return fail(QStringLiteral("out of memory"));
    if (CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, url.constData(), CURLU_NON_SUPPORT_SCHEME))
        return fail(QStringLiteral("invalid URL: %1").arg(QString::fromUtf8(curl_url_strerror(rc))));
    UrlParts parts;
    char *part = nullptr;
    if (curl_url_get(u.get(), CURLUPART_SCHEME, &part, 0) == CURLUE_OK) {
        parts.scheme = QByteArray(part).toLower();
        curl_free(part);
    }
    if (parts.scheme != "http" && parts.scheme != "https")
        return fail(QStringLiteral("URL scheme is not allowed: %1").arg(QString::fromUtf8(parts.scheme)));
    if (curl_url_get(u.get(), CURLUPART_HOST, &part, 0) != CURLUE_OK)
        return fail(QStringLiteral("invalid URL: no host"));
    parts.host = QByteArray(part).toLower();
    curl_free(part);
    if (curl_url_get(u.get(), CURLUPART_PORT, &part, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        parts.port = QByteArray(part).toLong();
        curl_free(part);
    }
    return parts;
}

// Methods whose requests carry no content by convention: an empty body is sent without a
// Content-Length header. Any other method with an empty body says "content-length: 0".
bool emptyBodyWithoutLength(const QByteArray &method)
{
    return method == "GET" || method == "HEAD" || method == "DELETE" || method == "OPTIONS" || method == "TRACE"
        || method == "CONNECT";
}

bool hasHeader(const QList<QPair<QByteArray, QByteArray>> &headers, const char *name)
{
    return std::any_of(headers.begin(), headers.end(), [name](const auto &h) { return h.first == name; });
}

// Headers that frame the message or the connection: the relay writes them itself, and a
// caller's value would let one call smuggle a second request onto the connection.
bool framesTheMessage(const QByteArray &lowerName)
{
    return lowerName == "content-length" || lowerName == "transfer-encoding" || lowerName == "host"
        || lowerName == "connection" || lowerName == "upgrade";
}

void removeHeaders(QList<QPair<QByteArray, QByteArray>> &headers, std::initializer_list<const char *> names)
{
    headers.removeIf([&names](const auto &h) {
        return std::any_of(names.begin(), names.end(), [&h](const char *n) { return h.first == n; });
    });
}

} // namespace

RelayCall::RelayCall(RelayRequest request, Done done, std::chrono::milliseconds totalTimeout)
    : m_request(std::move(request))
    , m_done(std::move(done))
    , m_timeout(totalTimeout)
{
}

RelayCall::~RelayCall()
{
    dropHop();
    if (m_done)
        m_done(transport(QStringLiteral("the HTTP client was shut down")));
}

void RelayCall::finish(ServiceResult<QString> outcome)
{
    if (!m_done)
        return;
    Done done = std::move(m_done);
    m_done = nullptr;
    done(std::move(outcome));
}

Result<void> RelayCall::start()
{
    // 1. Proxy: an explicit one carries every hop, http and https alike, whatever the case
    // of the scheme as written.
    if (!m_request.proxy.isEmpty()) {
        auto proxy = ProxySpec::parse(m_request.proxy);
        if (!proxy)
            return fail(proxy.error());
        m_proxy = *proxy;
    }

    // 3. Method: sent exactly as written.
    m_method = m_request.method.toUtf8();
    if (!HttpSyntax::isToken(m_method))
        return fail(QStringLiteral("invalid HTTP method"));

    // 5. Headers: names are sent in lower case.
    for (const auto &[name, value] : std::as_const(m_request.headers)) {
        const QByteArray n = name.toUtf8();
        if (!HttpSyntax::isToken(n))
            return fail(QStringLiteral("invalid HTTP header name"));
        const QByteArray v = value.toUtf8();
        if (!HttpSyntax::isFieldValue(v))
            return fail(QStringLiteral("failed to parse header value"));
        if (framesTheMessage(n.toLower()))
            return fail(QStringLiteral("header not allowed: %1 (the relay frames the message itself)").arg(name));
        m_headers.append({n.toLower(), v});
    }

    // 4/7. URL: only http and https are ever fetched.
    m_url = m_request.url.toUtf8();
    if (auto parts = parseUrl(m_url); !parts)
        return fail(parts.error());

    m_deadline = std::chrono::steady_clock::now() + m_timeout;
    return buildHop();
}

Result<void> RelayCall::buildHop()
{
    dropHop();
    m_response.clear();
    m_tooLarge = false;
    m_error[0] = '\0';

    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        return fail(QStringLiteral("operation timed out after %1 milliseconds").arg(m_timeout.count()));

    auto parts = parseUrl(m_url);
    if (!parts)
        return fail(parts.error());

    m_easy = curl_easy_init();
    if (!m_easy)
        return fail(QStringLiteral("failed to build the HTTP client"));
    CURL *e = m_easy;

    curl_easy_setopt(e, CURLOPT_PRIVATE, this);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, m_error);
    curl_easy_setopt(e, CURLOPT_URL, m_url.constData());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L); // redirects are followed hop by hop here
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // A fresh client per call: never take or leave a connection in the shared cache.
    curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(e, CURLOPT_DNS_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // A larger announced length fails at once; a longer body fails in collect().
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxResponseBytes));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &RelayCall::collect);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);

    // Proxy: the explicit one for every hop (the hop's scheme is one libcurl parsed: http or
    // https); without one libcurl reads http_proxy, https_proxy, all_proxy and no_proxy itself.
    if (m_proxy) {
        curl_easy_setopt(e, CURLOPT_PROXY, m_proxy->address().constData());
        if (!m_proxy->user.isEmpty()) {
            curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, m_proxy->user.toUtf8().constData());
            curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, m_proxy->password.toUtf8().constData());
        }
    }

    // Method and body. libcurl copies string options, but not POSTFIELDS: m_request.body
    // lives as long as the hop.
    const bool hasBody = m_method != "HEAD" && (!m_request.body.isEmpty() || !emptyBodyWithoutLength(m_method));
    if (m_method == "HEAD") {
        // The answer to HEAD has no body to wait for. libcurl cannot send content with a
        // request whose answer it must not read, so a HEAD request goes out without any.
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (hasBody) {
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_request.body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, m_request.body.constData());
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, m_method.constData());
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        if (m_method != "GET")
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, m_method.constData());
    }

    // Headers: the caller's, then the defaults that are not overridden; libcurl adds Host
    // (and Content-Length for a body) and nothing else.
    for (const auto &[name, value] : std::as_const(m_headers)) {
        // "name;" is libcurl's spelling of a header with an empty value.
        const QByteArray line = value.isEmpty() ? name + ';' : name + ": " + value;
        m_headerList = curl_slist_append(m_headerList, line.constData());
    }
    if (!hasHeader(m_headers, "accept"))
        m_headerList = curl_slist_append(m_headerList, "accept: */*");
    if (hasBody && !hasHeader(m_headers, "content-type"))
        m_headerList = curl_slist_append(m_headerList, "Content-Type:"); // no form default
    if (!hasHeader(m_headers, "expect"))
        m_headerList = curl_slist_append(m_headerList, "Expect:"); // no 100-continue wait
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, m_headerList);
    return {};
}

void RelayCall::dropHop()
{
    if (m_easy)
        curl_easy_cleanup(m_easy);
    m_easy = nullptr;
    if (m_headerList)
        curl_slist_free_all(m_headerList);
    m_headerList = nullptr;
}

size_t RelayCall::collect(char *data, size_t size, size_t count, void *self)
{
    auto *call = static_cast<RelayCall *>(self);
    const qsizetype n = static_cast<qsizetype>(size * count);
    if (call->m_response.size() + n > kMaxResponseBytes) {
        call->m_tooLarge = true;
        return 0; // ends the transfer
    }
    if (call->m_response.isEmpty()) {
        // One allocation for a body of announced length, not a chain of growing copies.
        curl_off_t length = -1;
        curl_easy_getinfo(call->m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length > 0 && length <= kMaxResponseBytes)
            call->m_response.reserve(qsizetype(length));
    }
    call->m_response.append(data, n);
    return size * count;
}

std::optional<ServiceResult<QString>> RelayCall::hopFinished(CURLcode code)
{
    if (m_tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return transport(QStringLiteral("response larger than %1 MiB").arg(kMaxResponseBytes / (1024 * 1024)));
    if (code != CURLE_OK) {
        const QString why = m_error[0] ? QString::fromUtf8(m_error) : QString::fromUtf8(curl_easy_strerror(code));
        return failWith(code == CURLE_OPERATION_TIMEDOUT ? ServiceError::Kind::Timeout : ServiceError::Kind::Transport,
                        why);
    }
    long status = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
    char *location = nullptr;
    curl_easy_getinfo(m_easy, CURLINFO_REDIRECT_URL, &location);
    if ((status == 301 || status == 302 || status == 303 || status == 307 || status == 308) && location)
        return followRedirect(status, location);

    char *contentType = nullptr;
    curl_easy_getinfo(m_easy, CURLINFO_CONTENT_TYPE, &contentType);
    const QString text =
        CharsetDecoder::decode(m_response, contentType ? QByteArrayView(contentType) : QByteArrayView());
    m_response = QByteArray(); // the bytes are not needed once decoded
    if (status == 200)
        return text;
    return failWith(ServiceError::fromHttpStatus(int(status), text, retryAfterOf(m_easy)));
}

std::optional<ServiceResult<QString>> RelayCall::followRedirect(long status, const char *location)
{
    if (++m_redirects > kMaxRedirects)
        return transport(QStringLiteral("too many redirects (more than %1)").arg(kMaxRedirects));

    const QByteArray next(location);
    auto from = parseUrl(m_url);
    auto to = parseUrl(next);
    if (!to)
        return transport(QStringLiteral("redirect refused: %1").arg(to.error()));

    if (status == 301 || status == 302 || status == 303) {
        // The next hop is a plain retrieval: no content, no content headers.
        if (m_method != "GET" && m_method != "HEAD")
            m_method = QByteArrayLiteral("GET");
        m_request.body.clear();
        removeHeaders(m_headers, {"content-type", "content-length", "content-encoding", "transfer-encoding"});
    }
    if (!from || from->scheme != to->scheme || from->host != to->host || from->port != to->port) {
        // Headers given for one origin may hold its credentials under any name (X-Api-Key):
        // another origin gets only the description of the content.
        m_headers.removeIf([](const auto &h) { return h.first != "content-type" && h.first != "accept"; });
    }

    m_url = next;
    if (std::chrono::steady_clock::now() >= m_deadline)
        return failWith(ServiceError::Kind::Timeout,
                        QStringLiteral("operation timed out after %1 milliseconds").arg(m_timeout.count()));
    if (auto built = buildHop(); !built)
        return transport(built.error());
    return std::nullopt;
}

} // namespace wl
