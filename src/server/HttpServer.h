#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

namespace wl {

// One request as the server read it. `target` is the request target as sent
// ("/path?query", not decoded); header names keep their case as sent.
struct HttpRequest {
    QByteArray method;
    QByteArray target;
    QList<QPair<QByteArray, QByteArray>> headers;

    QByteArray path() const;                      // target up to '?'
    QByteArray query() const;                     // after '?', "" if none
    QByteArray header(QByteArrayView name) const; // first of that name, any case; "" if none
    // The first value of query parameter `name`, percent-decoded ('+' is a space).
    QByteArray queryValue(QByteArrayView name) const;
};

struct HttpReply {
    int status = 200;
    QByteArray contentType = "text/plain; charset=utf-8";
    QByteArray body;
};

// What the server does with a request: a reply at once (cheap answers, made on the I/O
// thread), or `work` run on the worker pool. The work answers through `done`, exactly once,
// from any thread, before it returns or later (a reply that waits on another service holds
// no worker).
struct HttpRoute {
    using Done = std::function<void(HttpReply)>;
    HttpReply reply;
    std::function<void(Done done)> work;
    // Work that may wait long on another service (an AI provider). Such work never takes the
    // connections kept for cheap answers (HttpServerLimits::reservedConnections): past its
    // share it is answered 503 at once.
    bool mayWaitLong = false;
    // Called when the client went away before the work answered (the connection closed while
    // the request waited), on one of the server's threads, at most once: the work may give up
    // what it waits on. Must be quick and must not call the server. The connection is
    // answered and freed either way; a later `done` does nothing.
    std::function<void()> cancel;
};

// Bounds of the server. Memory: at most maxConnections × memoryPerConnection for requests
// (request line and headers must fit in memoryPerConnection: more answers 431, a longer
// request line 414), plus queued replies.
struct HttpServerLimits {
    int maxConnections = 512; // more wait in the listen queue until one closes
    // Connections that work which may wait long never takes (see HttpRoute::mayWaitLong):
    // /healthz and dictionary answers always find one.
    int reservedConnections = 64;
    size_t memoryPerConnection = 64 * 1024;
    // Longest request target served; a longer one gets 414. Well inside memoryPerConnection.
    int maxTargetBytes = 48 * 1024;
    // Most query parameters in a target: the library keeps each one in the connection's
    // memory, so a target of many small ones would use it up. More get 431 at once.
    int maxQueryParameters = 100;
    // From the request line to the end of the headers; from connecting (or the end of the
    // previous answer) to a whole request, this plus idleSeconds.
    int headerSeconds = 10;
    // A connection with no traffic is closed after this.
    int idleSeconds = 30;
    // Threads serving connections: each connection stays on one of them, which also makes
    // the answers the router gives at once (dictionary lookups), so they use the cores.
    int ioThreads = 1;
    int workers = 8;
    int maxQueued = 256;
};

// An event-driven HTTP/1.1 server: `ioThreads` I/O threads serve the connections (keep-alive,
// pipelined requests answered in order), a worker pool runs the routes' work. Only GET and
// HEAD are served (405 otherwise); Range is ignored (the whole answer, 200). Listening on a
// loopback address, it serves only requests whose Host is a loopback name or address (or
// that send none): others get 421, so a web page cannot reach it by rebinding its own name
// to 127.0.0.1.
//
//   HttpServer server(router, errorPage);
//   if (auto ok = server.listen("127.0.0.1", 0); !ok) ...; server.port();
//   server.stop();   // or destruction
//
// `router` runs on the I/O thread of the connection, on several at once, and must be quick; `errorPage(status)` gives
// the body of the server's own errors (405, 414, 421, 431, 503). Thread: listen() and stop() from the owner's thread;
// stop() returns when every connection is closed and no work runs.
class HttpServer
{
public:
    using Router = std::function<HttpRoute(const HttpRequest &)>;
    using ErrorPage = std::function<HttpReply(int status)>;

    HttpServer(Router router, ErrorPage errorPage, HttpServerLimits limits = {});
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // `host`: an IPv4 or IPv6 address or "localhost"; `port` 0 picks a free port.
    Result<void> listen(const QString &host, int port);
    int port() const;
    // Stops accepting, answers queued work with 503, waits a little for running work (then
    // answers 503 for it too), closes every connection: within about 2 s whatever clients and
    // work do. Idempotent.
    void stop();

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace wl
