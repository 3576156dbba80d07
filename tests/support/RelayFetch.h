#pragma once

#include "bridge/HttpRelay.h"

#include <QMetaType>

#include <chrono>
#include <future>
#include <memory>

namespace wl::test {

inline RelayRequest relayRequest(const QString &url, const QString &method = QStringLiteral("GET"),
                                 const QByteArray &body = {}, QList<QPair<QString, QString>> headers = {},
                                 const QString &proxy = {})
{
    RelayRequest r;
    r.url = url;
    r.method = method;
    r.body = body;
    r.headers = std::move(headers);
    r.proxy = proxy;
    return r;
}

// Sends through `relay` and waits for the answer (blocking; the relay answers on its own
// thread). A missing answer reads as an error naming the wait.
inline Result<QString> fetch(HttpRelay &relay, RelayRequest request,
                             std::chrono::milliseconds wait = std::chrono::seconds(30))
{
    auto promise = std::make_shared<std::promise<Result<QString>>>();
    auto future = promise->get_future();
    relay.send(std::move(request), [promise](Result<QString> r) { promise->set_value(std::move(r)); });
    if (future.wait_for(wait) != std::future_status::ready)
        return fail(QStringLiteral("test: no answer within %1 ms").arg(wait.count()));
    return future.get();
}

// The same through sendTyped: the failure keeps its kind.
inline ServiceResult<QString> fetchTyped(HttpRelay &relay, RelayRequest request,
                                         std::chrono::milliseconds wait = std::chrono::seconds(30))
{
    auto promise = std::make_shared<std::promise<ServiceResult<QString>>>();
    auto future = promise->get_future();
    relay.sendTyped(std::move(request), [promise](ServiceResult<QString> r) { promise->set_value(std::move(r)); });
    if (future.wait_for(wait) != std::future_status::ready)
        return failWith(ServiceError::Kind::Transport,
                        QStringLiteral("test: no answer within %1 ms").arg(wait.count()));
    return future.get();
}

} // namespace wl::test
