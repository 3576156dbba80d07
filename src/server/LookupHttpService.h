#pragma once

#include <QByteArray>

#include <memory>

namespace httplib {
class Server;
}

namespace wl {

class LookupEngine;

// The lookup interface over HTTP, installed on an httplib server:
//   GET [/<token>]/api/v1/<model>?kind=&engine=&tone=&query=
//   GET /healthz (no token; "ok" for load balancers)
// With a token set, a request is served when its path starts with /<token> or it carries
// "Authorization: Bearer <token>"; other requests get 401. Without a token, paths with a
// token segment are not found.
// Thread: handlers run on the server's worker threads; the engine is shared by all.
struct LookupHttpOptions {
    QByteArray token;   // empty: no token
    int threads = 4;    // worker threads (each keep-alive connection holds one while open)
};

void installLookupService(httplib::Server &server, std::shared_ptr<const LookupEngine> engine,
                          const LookupHttpOptions &options);

} // namespace wl
