#pragma once

#include "core/Result.h"
#include "core/ServiceError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace wl {

// Arguments of the host command `request`, as the caller gave them.
struct RelayRequest {
    QString url;
    QString method;
    QByteArray body;                        // sent as is (UTF-8 of the caller's string)
    QList<QPair<QString, QString>> headers; // name, value
    QString proxy;                          // empty: environment proxies or direct

    // `args` has been checked by the command registry (all five keys, right types).
    static RelayRequest fromArgs(const QJsonObject &args);
};

// Performs HTTP(S) requests for the host command `request`: a fresh connection per call,
// no pool thread held while waiting on the network (one I/O thread serves every call in
// flight), only http and https fetched, also across redirects.
// Thread: send() may be called from any thread and returns at once; `done` runs exactly
// once, on the relay's own I/O thread, with the body text (status 200) or the rejection
// text ("request: ..."). `done` must be quick (post the answer elsewhere): while it runs, no
// other call makes progress. Destroying the relay answers every call still in flight as
// failed.
class HttpRelay
{
public:
    // `totalTimeout`: for one call, from the start of connecting until the whole body of
    // the last redirect hop has been read.
    explicit HttpRelay(std::chrono::milliseconds totalTimeout = std::chrono::seconds(60));
    ~HttpRelay();
    HttpRelay(const HttpRelay &) = delete;
    HttpRelay &operator=(const HttpRelay &) = delete;

    // `done` gets the body, or the rejection text "request: " + the cause.
    void send(RelayRequest request, std::function<void(Result<QString>)> done);
    // The same with the failure typed: Timeout (the total time ran out), HttpStatus /
    // Unauthorized / RateLimited (a final status other than 200: detail = the decoded body,
    // httpStatus set, retryAfterSeconds from a numeric Retry-After), Transport (everything
    // else: refused URL, proxy or header, connection, TLS, redirects, shut down).
    // The rejection text of send() is "request: " + error.detail.
    using TypedDone = std::function<void(ServiceResult<QString>)>;
    void sendTyped(RelayRequest request, TypedDone done);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace wl
