#include "server/EmbeddedLookupServer.h"

#include "engine/DictionaryLocation.h"
#include "engine/LookupEngine.h"
#include "engine/SentenceService.h"
#include "server/LookupHttpService.h"

#include <QRandomGenerator>

#include <httplib.h>

#include <chrono>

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
    if (m_server)
        return {};
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString token;
    for (quint32 w : words)
        token += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));

    auto server = std::make_unique<httplib::Server>();
    installLookupService(*server, m_engine, {token.toLatin1(), m_threads});
    const int port = server->bind_to_any_port("127.0.0.1");
    if (port <= 0)
        return fail(QStringLiteral("内置查询服务无法在 127.0.0.1 上监听"));
    m_token = token;
    m_port = port;
    m_server = std::move(server);
    m_thread = std::thread([s = m_server.get()] { s->listen_after_bind(); });
    // stop() only reaches a server whose accept loop runs: wait for it (briefly).
    for (int i = 0; i < 25000 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return {};
}

void EmbeddedLookupServer::stop()
{
    if (!m_server)
        return;
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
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

Result<std::unique_ptr<EmbeddedLookupServer>> EmbeddedLookupServer::startDefault(const QString &databasePath,
                                                                                 std::shared_ptr<SentenceService> sentences)
{
    auto engine = std::make_shared<const LookupEngine>(databasePath.isEmpty() ? defaultDictionaryPath() : databasePath,
                                                       std::move(sentences));
    auto server = std::make_unique<EmbeddedLookupServer>(std::move(engine));
    if (auto started = server->start(); !started)
        return fail(started.error());
    return server;
}

} // namespace wl
