#include "server/LookupHttpService.h"

#include "engine/LookupEngine.h"
#include "engine/QueryText.h"

#include <QString>

#include <algorithm>
#include <optional>
#include <thread>

namespace wl {
namespace {

// Constant-time comparison, so a token cannot be guessed byte by byte from timings.
bool sameSecret(QByteArrayView a, const QByteArray &b)
{
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

HttpReply text(int status, const QString &message)
{
    return {status, "text/plain; charset=utf-8", message.toUtf8()};
}

// A path segment of the interface: 1 to `longest` ASCII letters, digits, '_' or '-'.
bool isSegment(QByteArrayView s, qsizetype longest)
{
    return !s.isEmpty() && s.size() <= longest && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
    });
}

struct LookupPath {
    QByteArrayView token; // empty: none in the path
    QByteArrayView model;
};

// [/<token>]/api/v1/<model>, read in place.
std::optional<LookupPath> lookupPath(QByteArrayView path)
{
    static constexpr QByteArrayView api("/api/v1/");
    QByteArrayView token;
    if (!path.startsWith(api)) {
        const qsizetype slash = path.size() > 1 && path[0] == '/' ? path.indexOf('/', 1) : -1;
        if (slash < 0)
            return std::nullopt;
        token = path.sliced(1, slash - 1);
        path = path.sliced(slash);
        if (!isSegment(token, 128) || !path.startsWith(api))
            return std::nullopt;
    }
    const QByteArrayView model = path.sliced(api.size());
    if (!isSegment(model, 32))
        return std::nullopt;
    return LookupPath{token, model};
}

// A lookup's reply as HTTP serves it: the answer's JSON, or the error's text.
HttpReply httpReply(const LookupReply &reply)
{
    return {reply.status, reply.contentType(), reply.httpBody()};
}

} // namespace

HttpReply lookupErrorPage(int status)
{
    switch (status) {
    case 404: return text(404, QStringLiteral("没有这个地址"));
    case 405: return text(405, QStringLiteral("只支持 GET 请求"));
    case 421: return text(421, QStringLiteral("只接受发往本机的请求：Host 须为 localhost 或回环地址"));
    case 431: return text(431, QStringLiteral("请求头或查询参数过多"));
    case 414:
        // The request target holds the whole percent-encoded query (a Chinese character
        // takes 9 bytes): the limit leaves room for the longest query the engine accepts.
        return text(414,
                    QStringLiteral("请求地址过长：最多 %1 字节（查询文本最多 %2 个字符）")
                        .arg(kMaxLookupTargetBytes)
                        .arg(kMaxQueryLength));
    case 500: return text(500, QStringLiteral("查询服务内部错误"));
    case 503: return text(503, QStringLiteral("查询服务繁忙或正在停止，请稍后再试"));
    default: return text(status, QStringLiteral("请求失败（HTTP %1）").arg(status));
    }
}

HttpServer::Router lookupRouter(std::shared_ptr<const LookupEngine> engine, const QByteArray &token)
{
    return [engine = std::move(engine), token](const HttpRequest &req) -> HttpRoute {
        const QByteArray path = req.path();
        if (path == "/healthz")
            return {text(200, QStringLiteral("ok")), {}};
        const std::optional<LookupPath> route = lookupPath(path);
        if (!route)
            return {lookupErrorPage(404), {}};
        if (token.isEmpty()) {
            if (!route->token.isEmpty())
                return {lookupErrorPage(404), {}};
        } else {
            const QByteArray auth = req.header("Authorization");
            const bool bearer = auth.startsWith("Bearer ") && sameSecret(QByteArrayView(auth).sliced(7), token);
            if (!bearer && !sameSecret(route->token, token))
                return {text(401, QStringLiteral("未授权：需要正确的访问令牌")), {}};
        }
        auto request =
            lookupRequestFromWire(QString::fromLatin1(route->model), QString::fromUtf8(req.queryValue("kind")),
                                  QString::fromUtf8(req.queryValue("engine")),
                                  QString::fromUtf8(req.queryValue("tone")), req.queryValue("query"));
        if (!request)
            return {httpReply(request.error()), {}};
        request->jsonOnly = true; // the reply is served as its JSON
        auto abandoned = std::make_shared<std::atomic<bool>>(false);
        request->abandoned = abandoned;
        // A dictionary answer is made here, on the I/O thread that read the request (one of
        // several): it waits on nothing but the dictionary, and a hand-off to a worker and
        // back would cost more than the lookup. A sentence or AI answer goes to a worker and comes later, from
        // the AI client's own thread, holding no worker while it waits.
        LookupEngine::Step step = engine->lookupStep(*request);
        if (step.reply)
            return {httpReply(*step.reply), {}};
        // It may wait on the AI provider: it leaves the connections kept for /healthz and the
        // dictionary, and a client that goes away gives its provider call up.
        HttpRoute served;
        served.work = [rest = std::move(step.rest)](HttpRoute::Done done) {
            rest([done = std::move(done)](LookupReply reply) { done(httpReply(reply)); });
        };
        served.mayWaitLong = true;
        served.cancel = [abandoned] { abandoned->store(true); };
        return served;
    };
}

std::unique_ptr<HttpServer> makeLookupServer(std::shared_ptr<const LookupEngine> engine,
                                             const LookupHttpOptions &options)
{
    HttpServerLimits limits;
    limits.workers = std::max(1, options.threads);
    // Dictionary answers are made on the I/O threads: as many as the cores, up to `threads`.
    limits.ioThreads = std::clamp(int(std::thread::hardware_concurrency()), 1, limits.workers);
    limits.maxConnections = options.maxConnections;
    limits.reservedConnections = std::clamp(options.maxConnections / 8, 1, 64);
    limits.maxTargetBytes = kMaxLookupTargetBytes;
    return std::make_unique<HttpServer>(lookupRouter(std::move(engine), options.token), &lookupErrorPage, limits);
}

} // namespace wl
