#include "bridge/HttpRelay.h"

#include <QJsonValue>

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

struct HttpRelay::Impl {
    std::chrono::milliseconds timeout;
};

HttpRelay::HttpRelay(std::chrono::milliseconds totalTimeout)
    : d(std::make_unique<Impl>(Impl{totalTimeout}))
{
}

HttpRelay::~HttpRelay() = default;

void HttpRelay::send(RelayRequest, std::function<void(Result<QString>)> done)
{
    // The libcurl client lands in its own change.
    done(fail(QStringLiteral("request: HTTP client not built yet")));
}

} // namespace wl
