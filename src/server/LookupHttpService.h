#pragma once

#include "server/HttpServer.h"

#include <QByteArray>

#include <memory>

namespace wl {

class LookupEngine;

// The lookup interface over HTTP:
//   GET [/<token>]/api/v1/<model>?kind=&engine=&tone=&query=
//   GET /healthz (no token; "ok" for load balancers)
// With a token set, a request is served when its path starts with /<token> or it carries
// "Authorization: Bearer <token>"; other requests get 401. Without a token, paths with a
// token segment are not found.
struct LookupHttpOptions {
    QByteArray token; // empty: no token
    int threads = 4;  // worker threads for sentence and AI lookups; I/O threads up to the cores
    int maxConnections = 512;
};

// The longest request target served (414 beyond): room for the longest query the engine
// accepts, every character percent-encoded.
inline constexpr int kMaxLookupTargetBytes = 48 * 1024;

// Routes requests of the lookup interface: /healthz, 404 and 401 answer at once, lookups run
// on the server's worker pool. The engine is shared by all workers.
HttpServer::Router lookupRouter(std::shared_ptr<const LookupEngine> engine, const QByteArray &token);
// Readable bodies (Chinese text) for the HTTP errors of the service.
HttpReply lookupErrorPage(int status);

// A server for the lookup interface with the limits above; not yet listening.
std::unique_ptr<HttpServer> makeLookupServer(std::shared_ptr<const LookupEngine> engine,
                                             const LookupHttpOptions &options);

} // namespace wl
