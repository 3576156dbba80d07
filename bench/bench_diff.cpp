// Text diff timings and peak heap on the shared inputs: an English paragraph against a rewrite
// (word diff), a Chinese text against an edited copy and two unrelated texts (character diff).
// Usage: bench_diff [ROUNDS]   (default 30)
// Times are the calling thread's CPU time, so that a busy machine does not inflate them; the
// wall-clock median is shown beside them.
#include "assistant/diff/TextDiff.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <time.h>
#include <vector>

// Heap accounting for the peak-memory figure: every allocation of the process goes through here.
namespace {
std::atomic<long long> g_inUse{0};
std::atomic<long long> g_peak{0};

void noteAlloc(void *p)
{
    if (!p)
        return;
    const long long now = g_inUse += (long long)malloc_usable_size(p);
    long long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {}
}
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}
} // namespace

void *operator new(std::size_t n)
{
    void *p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    noteAlloc(p);
    return p;
}
void operator delete(void *p) noexcept
{
    if (p)
        g_inUse -= (long long)malloc_usable_size(p);
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    operator delete(p);
}

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const char *names[] = {"en_words_2000", "zh_chars_5000", "unrelated_chars_2000"};
    std::printf("%-22s %6s %6s %6s %8s %8s %8s %9s %11s\n", "input", "old", "new", "segs", "cpu min", "cpu med",
                "cpu max", "wall med", "peak heap");
    for (const char *name : names) {
        QFile f(QStringLiteral(WORDLARK_BENCH_DATA "/diff/%1.json").arg(QLatin1String(name)));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(f.fileName()));
            return 1;
        }
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        const QString oldText = o.value(QLatin1String("old")).toString();
        const QString newText = o.value(QLatin1String("new")).toString();
        const bool words = o.value(QLatin1String("diff")).toString() == QLatin1String("words");
        auto once = [&] { return words ? wl::diffWords(oldText, newText) : wl::diffChars(oldText, newText); };

        once(); // warm-up (builds the case table on first use)
        std::vector<double> ms;
        std::vector<double> wall;
        long long peak = 0;
        qsizetype segments = 0;
        for (int i = 0; i < rounds; ++i) {
            const long long base = g_inUse.load();
            g_peak = base;
            const auto t0 = std::chrono::steady_clock::now();
            const double c0 = threadCpuMs();
            const wl::DiffSegments result = once();
            const double c1 = threadCpuMs();
            const auto t1 = std::chrono::steady_clock::now();
            ms.push_back(c1 - c0);
            wall.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            peak = std::max(peak, g_peak.load() - base);
            segments = result.size();
        }
        std::sort(ms.begin(), ms.end());
        std::sort(wall.begin(), wall.end());
        std::printf("%-22s %6lld %6lld %6lld %8.2f %8.2f %8.2f %9.2f %7.1f KiB\n", name, (long long)oldText.size(),
                    (long long)newText.size(), (long long)segments, ms.front(), ms[ms.size() / 2], ms.back(),
                    wall[wall.size() / 2], double(peak) / 1024.0);
    }
    return 0;
}
