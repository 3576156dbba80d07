// Keystroke to answer applied in the store, as the launcher does it: TranslateStore::update and
// query → the lookup client → the built-in dictionary on its worker thread → the answer parsed
// once, its candidate list built and applied to the store (onAnswer runs). One lookup at a
// time, on the UI thread's event loop, for every word of the 10k list (word entries), and for
// the keystrokes of typing each word (every prefix, the launcher's "prefix" lookups).
// The engine's answer cache is off, so every lookup reads the dictionary.
// Usage: bench_lookup_e2e [WORDS]   (default: all 10000)
#include "assistant/EngineLookupService.h"
#include "assistant/GlobalStore.h"
#include "assistant/LookupClient.h"
#include "assistant/SettingStore.h"
#include "assistant/TranslateStore.h"
#include "engine/LookupEngine.h"
#include "support/FakeHostChannel.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

void report(const char *what, std::vector<double> us)
{
    std::sort(us.begin(), us.end());
    std::printf("keystroke → answer in store, %s, %zu lookups: median %.1f us, p90 %.1f us, p99 %.1f us, max %.0f us\n",
                what, us.size(), us[us.size() / 2], us[us.size() * 9 / 10], us[us.size() * 99 / 100], us.back());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QFile f(QStringLiteral(WORDLARK_BENCH_DATA "/words-10k.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    QStringList words = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    if (argc > 1)
        words = words.mid(0, std::max(10, std::atoi(argv[1])));
    auto engine = std::make_shared<const wl::LookupEngine>(
        QStringLiteral(WORDLARK_BINARY_DIR "/share/wordlark/wordlark-dict.sqlite"), nullptr, 0);
    if (!engine->ensureOpen()) {
        std::fprintf(stderr, "no dictionary\n");
        return 1;
    }
    wl::EngineLookupService builtIn(engine);
    wl::test::FakeHostChannel host;
    wl::SettingStore settings(host);
    wl::LookupClient client(host, settings, &builtIn);
    wl::GlobalStore global(host, settings);
    wl::TranslateStore store(host, client, global, settings);

    QEventLoop loop;
    auto once = [&](const QString &text) {
        bool answered = false;
        const auto start = Clock::now();
        store.update(text);
        store.query(text, [&] {
            answered = true;
            loop.quit();
        });
        if (!answered)
            loop.exec();
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        host.logLines.clear(); // the fake keeps every console line
        host.calls.clear();
        return us;
    };
    for (int i = 0; i < 200; ++i) // warm up: pages of the database, allocator, code
        once(words[i % words.size()]);

    std::vector<double> entries;
    for (const QString &w : std::as_const(words))
        entries.push_back(once(w));
    report("word entries", entries);

    std::vector<double> typing;
    for (const QString &w : std::as_const(words))
        for (qsizetype n = 1; n <= w.size(); ++n)
            typing.push_back(once(w.left(n)));
    report("typing each word (every prefix)", typing);
    return 0;
}
