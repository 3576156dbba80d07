// End-to-end latency of a lookup as the app makes it: HTTP relay (host command `request`)
// to the embedded loopback server to the engine and back, for word entries and prefix
// completions of the benchmark words, one request at a time.
// Usage: bench_lookup_e2e [ROUNDS]   (default 2000)
#include "bridge/HttpRelay.h"
#include "engine/LookupEngine.h"
#include "server/EmbeddedLookupServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <vector>

using Clock = std::chrono::steady_clock;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    QFile f(QStringLiteral(WORDLARK_BENCH_DATA "/words-10k.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    const QStringList words = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    auto engine = std::make_shared<const wl::LookupEngine>(QStringLiteral(WORDLARK_BINARY_DIR "/share/wordlark/wordlark-dict.sqlite"));
    if (!engine->ensureOpen())
        return 1;
    wl::EmbeddedLookupServer server(engine);
    if (!server.start())
        return 1;
    wl::HttpRelay relay;
    auto once = [&](const QString &query) {
        wl::RelayRequest request;
        request.url = server.baseUrl() + QStringLiteral("/translation?kind=prefix&engine=&tone=concise&query=")
            + QString::fromLatin1(QUrl::toPercentEncoding(query));
        request.method = QStringLiteral("GET");
        request.headers = {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
        std::promise<bool> done;
        const auto start = Clock::now();
        relay.send(request, [&](wl::Result<QString> r) { done.set_value(bool(r)); });
        const bool ok = done.get_future().get();
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        return ok ? us : -1.0;
    };
    for (int i = 0; i < 100; ++i)
        once(words[i]);
    for (const bool prefix : {false, true}) {
        std::vector<double> us;
        for (int i = 0; i < rounds; ++i) {
            const QString &w = words[i % words.size()];
            const double t = once(prefix ? w.left(3) : w);
            if (t < 0) {
                std::fprintf(stderr, "lookup of %s failed\n", qPrintable(w));
                return 1;
            }
            us.push_back(t);
        }
        std::sort(us.begin(), us.end());
        std::printf("relay → embedded server, %s, %d lookups: median %.0f us, p90 %.0f us, p99 %.0f us\n",
                    prefix ? "prefix completion" : "word entry", rounds, us[us.size() / 2], us[us.size() * 9 / 10],
                    us[us.size() * 99 / 100]);
    }
    return 0;
}
