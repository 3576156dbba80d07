#pragma once

#include "core/Result.h"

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
    QByteArray body;                         // sent as is (UTF-8 of the caller's string)
    QList<QPair<QString, QString>> headers;  // name, value
    QString proxy;                           // empty: environment proxies or direct

    // `args` has been checked by the command registry (all five keys, right types).
    static RelayRequest fromArgs(const QJsonObject &args);
};

// Performs HTTP(S) requests for the host command `request`: a fresh client per call, no
// pool thread held while waiting on the network.
// Thread: send() may be called from any thread; `done` runs exactly once, on the relay's
// own I/O thread, with the body text (status 200) or the rejection text ("request: ...").
class HttpRelay
{
public:
    explicit HttpRelay(std::chrono::milliseconds totalTimeout = std::chrono::seconds(60));
    ~HttpRelay();
    HttpRelay(const HttpRelay &) = delete;
    HttpRelay &operator=(const HttpRelay &) = delete;

    void send(RelayRequest request, std::function<void(Result<QString>)> done);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace wl
