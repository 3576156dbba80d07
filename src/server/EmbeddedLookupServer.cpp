/*
 * Serves dictionary lookups over loopback HTTP: start() publishes the port and token only once the
 * server listens, baseUrl() joins them, and stop() clears them, so a set m_server marks the
 * service as running.
 */
#include "server/EmbeddedLookupServer.h"

#include "engine/DictionaryLocation.h"
#include "engine/LookupEngine.h"
#include "engine/SentenceService.h"
#include "server/LookupHttpService.h"

#include <QRandomGenerator>

namespace wl {

EmbeddedLookupServer::EmbeddedLookupServer(std::shared_ptr<const LookupEngine> engine, int threads)
    : m_engine(std::move(engine))
    , m_threads(threads)
{
}

EmbeddedLookupServer::~EmbeddedLookupServer()
{
    stop();
}

Result<void> EmbeddedLookupServer::start()
{
    // A repeated call succeeds and keeps the port and token, so URLs already handed out stay
    // valid.
    if (m_server)
        return {};
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString token;
    // Zero-padded to 8 hex digits, so 0x1f gives "0000001f" and the token has 32 characters
    // whatever is drawn.
    for (quint32 w : words)
        token += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));

    LookupHttpOptions options;
    options.token = token.toLatin1();
    options.threads = m_threads;
    auto server = makeLookupServer(m_engine, options);
    // Port 0 lets the system choose. On failure the members are still untouched, so start() can be
    // tried again.
    if (!server->listen(QStringLiteral("127.0.0.1"), 0))
        return fail(QStringLiteral("内置查询服务无法在 127.0.0.1 上监听"));
    m_token = token;
    m_port = server->port();
    m_server = std::move(server);
    return {};
}

void EmbeddedLookupServer::stop()
{
    // Lets the destructor run after an explicit stop(), or after a start() that failed.
    if (!m_server)
        return;
    m_server->stop();
    m_server.reset();
    m_port = 0;
    m_token.clear();
}

QString EmbeddedLookupServer::baseUrl() const
{
    if (!m_server)
        return {};
    return QStringLiteral("http://127.0.0.1:%1/%2/api/v1").arg(m_port).arg(m_token);
}

Result<std::unique_ptr<EmbeddedLookupServer>>
EmbeddedLookupServer::startDefault(const QString &databasePath, std::shared_ptr<SentenceService> sentences)
{
    auto engine = std::make_shared<const LookupEngine>(databasePath.isEmpty() ? defaultDictionaryPath() : databasePath,
                                                       std::move(sentences));
    auto server = std::make_unique<EmbeddedLookupServer>(std::move(engine));
    if (auto started = server->start(); !started)
        return fail(started.error());
    return server;
}

} // namespace wl
