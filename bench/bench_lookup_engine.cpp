// Latency of the built-in lookup engine, without HTTP: the word entry of each of the 10,000
// benchmark words, and the completions of its first three letters; plus the resident memory
// the engine adds (anonymous and file-backed, read from /proc/self/status).
// Usage: bench_lookup_engine [DATABASE] [--words N] [--only prefix|word]
//   DATABASE: default the build's dictionary; --words: the first N benchmark words only;
//   --only prefix: just the 3-letter completions (warmed once, then measured), for profiling:
//   valgrind --tool=callgrind --toggle-collect='wl::LookupEngine::lookup*' bench_lookup_engine --only prefix
//   --only word: the same for the whole words (as the launcher asks for a typed word).
#include "engine/LookupEngine.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

QStringList benchWords()
{
    QFile f(QStringLiteral(WORDLARK_BENCH_DATA "/words-10k.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

long statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLong();
    }
    return -1;
}

struct Figures {
    double median, p99, max;  // wall clock
    double cpuMedian, cpuP99; // this thread's CPU time: free of preemption by other processes
};

double threadCpuMicros()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

// `json`: each answer is written as JSON, as wordlarkd serves it (which keeps the JSON of a
// cached answer too); else only the typed answer is read, as the app does.
Figures run(const wl::LookupEngine &engine, const QList<QByteArray> &queries, const QString &kind, bool json = true)
{
    std::vector<double> us, cpu;
    us.reserve(size_t(queries.size()));
    for (const QByteArray &q : queries) {
        const auto start = Clock::now();
        const double cpuStart = threadCpuMicros();
        // As wordlarkd serves it: the request read from its names, the answer written as JSON.
        const wl::LookupReply reply =
            engine.lookup(*wl::lookupRequestFromWire(u"translation", kind, u"", u"concise", q));
        const QByteArray body = json ? reply.httpBody() : QByteArray(reply.ok() ? "typed" : "");
        cpu.push_back(threadCpuMicros() - cpuStart);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        if ((reply.status != 200 || body.isEmpty()) && reply.status != 501)
            std::fprintf(stderr, "unexpected %d for %s\n", reply.status, q.constData());
    }
    std::sort(us.begin(), us.end());
    std::sort(cpu.begin(), cpu.end());
    return {us[us.size() / 2], us[us.size() * 99 / 100], us.back(), cpu[cpu.size() / 2], cpu[cpu.size() * 99 / 100]};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString db = QStringLiteral(WORDLARK_BINARY_DIR "/share/wordlark/wordlark-dict.sqlite");
    qsizetype wordCount = -1;
    QString only; // "prefix", "word" or all
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--words") && i + 1 < args.size())
            wordCount = args[++i].toLongLong();
        else if (args[i] == QLatin1String("--only") && i + 1 < args.size())
            only = args[++i];
        else
            db = args[i];
    }
    QStringList words = benchWords();
    if (wordCount > 0)
        words = words.mid(0, wordCount);
    if (words.isEmpty()) {
        std::fprintf(stderr, "no benchmark words\n");
        return 1;
    }
    QList<QByteArray> entries, prefixes, slips;
    for (const QString &w : words) {
        entries.append(w.toUtf8());
        prefixes.append(w.left(3).toUtf8());
        if (w.size() >= 5) // a neighbouring key in the middle: "hello" → "hwllo"-like slips
            slips.append((w.left(1) + u'q' + w.mid(2)).toUtf8());
    }
    slips = slips.mid(0, 2000);

    // The engine's own work: no answer is served from its cache of recent answers.
    const long anonBefore = statusKb("RssAnon:"), fileBefore = statusKb("RssFile:");
    wl::LookupEngine engine(db, nullptr, 0);
    if (auto opened = engine.ensureOpen(); !opened) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.error()));
        return 1;
    }
    if (only == QLatin1String("prefix") || only == QLatin1String("word")) {
        const QList<QByteArray> &queries = only == QLatin1String("prefix") ? prefixes : entries;
        run(engine, queries, "prefix"); // warm the page cache
        const Figures f = run(engine, queries, "prefix");
        std::printf("%s, %lld queries: wall median %.1f p99 %.1f max %.1f | cpu median %.1f p99 %.1f (us)\n",
                    only == QLatin1String("prefix") ? "prefix completion" : "word entry", qlonglong(queries.size()),
                    f.median, f.p99, f.max, f.cpuMedian, f.cpuP99);
        // The costliest queries (CPU time of the thread, best of three), for profiling.
        QList<QByteArray> distinct = queries;
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        std::vector<std::pair<double, QByteArray>> costs;
        for (const QByteArray &q : distinct) {
            double best = 1e18;
            for (int i = 0; i < 3; ++i) {
                const double start = threadCpuMicros();
                (void)engine.lookup(*wl::lookupRequestFromWire(u"translation", u"prefix", u"", u"concise", q))
                    .httpBody();
                best = std::min(best, threadCpuMicros() - start);
            }
            costs.emplace_back(best, q);
        }
        std::sort(costs.rbegin(), costs.rend());
        std::printf("costliest:");
        for (size_t i = 0; i < std::min<size_t>(8, costs.size()); ++i)
            std::printf(" %s %.0f us;", costs[i].second.constData(), costs[i].first);
        std::printf("\n");
        return 0;
    }
    run(engine, entries, "prefix"); // warm the page cache
    run(engine, prefixes, "prefix");
    const Figures word = run(engine, entries, "prefix");
    const Figures prefix = run(engine, prefixes, "prefix");
    const Figures form = run(engine, entries, "form");
    const Figures slip = run(engine, slips, "prefix");
    const long anonAfter = statusKb("RssAnon:"), fileAfter = statusKb("RssFile:");
    // As the app runs it: typing repeats prefixes, which the answer cache serves.
    wl::LookupEngine cachedEngine(db);
    run(cachedEngine, prefixes, "prefix");
    const Figures cachedPrefix = run(cachedEngine, prefixes, "prefix");
    const long anonCached = statusKb("RssAnon:");
    // The heap a full cache holds (in use, whatever the allocator keeps of freed memory), with
    // the JSON a server keeps, and when the answers are read typed only (the app).
    const auto cacheHeapKb = [&](bool json) {
        const size_t before = mallinfo2().uordblks;
        wl::LookupEngine keeping(db);
        run(keeping, prefixes, "prefix", json);
        return long((mallinfo2().uordblks - before) / 1024);
    };
    const long heapJson = cacheHeapKb(true), heapTyped = cacheHeapKb(false);

    std::printf("engine-only latency, %lld queries each (microseconds; wall clock, then CPU time of the thread):\n",
                qlonglong(entries.size()));
    auto line = [](const char *name, const Figures &f) {
        std::printf("  %-22s wall median %7.1f p99 %7.1f max %8.1f | cpu median %7.1f p99 %7.1f\n", name, f.median,
                    f.p99, f.max, f.cpuMedian, f.cpuP99);
    };
    line("word entry", word);
    line("prefix completion", prefix);
    line("word forms", form);
    line("misspelling (2000)", slip);
    line("prefix, answer cache", cachedPrefix);
    std::printf("resident memory added: %ld kB anonymous, %ld kB file-backed (shared page cache of the database);"
                " a full answer cache: %ld kB more\n"
                "heap held by a full answer cache (%lld answers): %ld kB with their JSON, %ld kB typed only\n",
                anonAfter - anonBefore, fileAfter - fileBefore, anonCached - anonAfter,
                qlonglong(wl::LookupEngine::kDefaultCachedAnswers), heapJson, heapTyped);
    return 0;
}
