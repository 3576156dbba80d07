// wordlarkd: the built-in lookup engine as a standalone HTTP server, for shared or remote
// use. Stateless: any number can run behind an HTTP load balancer.
#include "ai/AiSentenceService.h"
#include "engine/DictionaryLocation.h"
#include "engine/LookupEngine.h"
#include "server/LookupHttpService.h"
#include "server/WordlarkdOptions.h"

#include <QCoreApplication>

#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <thread>

int main(int argc, char **argv)
{
    // SIGINT and SIGTERM are taken by a waiting thread (below), not by a handler, so that
    // stopping the server happens in ordinary code. Blocked before any thread starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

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
        std::fprintf(stderr, "wordlarkd: warning: listening on %s without an access token\n", qPrintable(options->host));

    httplib::Server server;
    wl::installLookupService(server, engine, {options->token, options->threads});
    if (!server.bind_to_port(options->host.toStdString(), options->port)) {
        std::fprintf(stderr, "wordlarkd: cannot listen on %s port %d\n", qPrintable(options->host), options->port);
        return 1;
    }
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    const QString host = options->host.contains(u':') ? u'[' + options->host + u']' : options->host;
    std::fprintf(stderr, "wordlarkd: serving %s on http://%s:%d/api/v1\n", qPrintable(db), qPrintable(host), options->port);
    if (ai)
        std::fprintf(stderr, "wordlarkd: sentences and polish go to %s (model %s)%s\n", qPrintable(ai->settings().endpoint()),
                     qPrintable(options->aiModel), ai->settings().apiKey.isEmpty() ? ", without a key" : "");
    std::fflush(stderr);
    server.listen_after_bind();
    // Stopped by a signal, the waiting thread has ended; otherwise wake it.
    if (stopper.joinable()) {
        pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
    }
    return 0;
}
