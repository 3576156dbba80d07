// wordlarkd: the built-in lookup engine as a standalone HTTP server, for shared or remote
// use. Stateless: any number can run behind an HTTP load balancer.
#include "ai/AiSentenceService.h"
#include "engine/DictionaryLocation.h"
#include "engine/LookupEngine.h"
#include "server/LookupHttpService.h"
#include "server/WordlarkdOptions.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>

int main(int argc, char **argv)
{
    // SIGINT and SIGTERM are taken by sigwait() below, not by a handler, so that stopping
    // the server happens in ordinary code. Blocked before any thread starts, so every
    // thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // SQLite's allocation statistics (which nothing here reads) take one process-wide lock
    // on every allocation and free: the I/O threads, answering lookups side by side, queued
    // on it. Set before SQLite is first used and while this is the only thread.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

    QCoreApplication app(argc, argv);
    auto options = wl::parseWordlarkdOptions(app.arguments().mid(1));
    if (!options) {
        std::fprintf(stderr, "wordlarkd: %s\n%s", qPrintable(options.error()), qPrintable(wl::wordlarkdUsage()));
        return 2;
    }
    if (options->help) {
        std::fputs(qPrintable(wl::wordlarkdUsage()), stdout);
        return 0;
    }
    const QString db = options->database.isEmpty() ? wl::defaultDictionaryPath() : options->database;
    std::shared_ptr<wl::AiSentenceService> ai;
    if (!options->aiUrl.isEmpty()) {
        wl::AiSettings s;
        s.baseUrl = options->aiUrl;
        s.modelName = options->aiModel;
        s.apiKey = options->aiKey.isEmpty() ? qEnvironmentVariable("WORDLARK_AI_KEY").trimmed() : options->aiKey;
        s.timeout = std::chrono::seconds(options->aiTimeoutSeconds);
        ai = std::make_shared<wl::AiSentenceService>(std::move(s));
    }
    auto engine = std::make_shared<const wl::LookupEngine>(db, ai);
    if (auto opened = engine->ensureOpen(); !opened) {
        std::fprintf(stderr, "wordlarkd: %s\n", qPrintable(opened.error()));
        return 1;
    }
    if (!wl::isLoopbackHost(options->host) && options->token.isEmpty())
        std::fprintf(stderr, "wordlarkd: warning: listening on %s without an access token\n",
                     qPrintable(options->host));

    auto server = wl::makeLookupServer(engine, {options->token, options->threads, options->maxConnections});
    if (auto listening = server->listen(options->host, options->port); !listening) {
        std::fprintf(stderr, "wordlarkd: %s\n", qPrintable(listening.error()));
        return 1;
    }
    const QString host = options->host.contains(u':') ? u'[' + options->host + u']' : options->host;
    std::fprintf(stderr, "wordlarkd: serving %s on http://%s:%d/api/v1\n", qPrintable(db), qPrintable(host),
                 options->port);
    if (ai)
        std::fprintf(stderr, "wordlarkd: sentences and polish go to %s (model %s)%s\n",
                     qPrintable(ai->settings().endpoint()), qPrintable(options->aiModel),
                     ai->settings().apiKey.isEmpty() ? ", without a key" : "");
    std::fflush(stderr);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    // Closes every connection whatever its clients do; lookups under way finish first.
    server->stop();
    return 0;
}
