#pragma once

#include "core/Result.h"

#include <QString>

#include <memory>

namespace wl {

class HttpServer;
class LookupEngine;
class SentenceService;

// The built-in lookup service inside the application (and wordlark-cli): an HTTP server on
// 127.0.0.1, on a free port, under a path prefix holding a random 128-bit token, so other
// local processes cannot use it without reading this process's memory.
//
//   auto server = wl::EmbeddedLookupServer::startDefault();   // at application start
//   if (server) baseUrl = (*server)->baseUrl();                // http://127.0.0.1:PORT/<token>/api/v1
//
// Thread: start() and stop() from one thread (the owner's); the server answers on threads
// of its own (I/O threads up to the cores and `threads`, `threads` lookup workers). The dictionary opens on the first
// lookup, so start() is fast. Destruction stops the server and waits for its threads.
class EmbeddedLookupServer
{
public:
    explicit EmbeddedLookupServer(std::shared_ptr<const LookupEngine> engine, int threads = 4);
    ~EmbeddedLookupServer();
    EmbeddedLookupServer(const EmbeddedLookupServer &) = delete;
    EmbeddedLookupServer &operator=(const EmbeddedLookupServer &) = delete;

    // Binds 127.0.0.1 on a free port and starts serving. Fails if no port can be bound.
    Result<void> start();
    void stop();

    // "http://127.0.0.1:PORT/<token>/api/v1" once started, "" before.
    QString baseUrl() const;
    int port() const { return m_port; }

    // An engine on `databasePath` (empty: defaultDictionaryPath(), which needs a
    // QCoreApplication) handing sentences to `sentences` (null: none configured), and a
    // started server for it.
    static Result<std::unique_ptr<EmbeddedLookupServer>>
    startDefault(const QString &databasePath = QString(), std::shared_ptr<SentenceService> sentences = nullptr);

private:
    std::shared_ptr<const LookupEngine> m_engine;
    std::unique_ptr<HttpServer> m_server;
    QString m_token;
    int m_threads;
    int m_port = 0;
};

} // namespace wl
