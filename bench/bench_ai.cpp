// The AI path's own costs, against a loopback fake provider:
//  1. overhead over the provider's own time: an AI translation through the engine (prompt,
//     request on the I/O thread, JSON checks, answer) minus a bare libcurl POST of the same
//     body to the same provider, both answered at once; medians of 300 distinct sentences;
//  2. word lookup latency (p50/p99 of 2,000 benchmark words, kind "prefix", engine "ai") with
//     no AI request open, and while 20 AI requests wait on a provider that takes 5 s;
//  3. a cache hit: the same sentence asked again.
// Usage: bench_ai [DATABASE]   (default: the build's dictionary)
#include "ai/AiSentenceService.h"
#include "engine/DictionaryLocation.h"
#include "engine/LookupEngine.h"
#include "support/LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;
using wl::test::CannedReply;
using wl::test::LoopbackHttpServer;

namespace {

// Converts through a floating-point duration, so fractions survive: 1,500 ns gives 1.5. The
// cache-hit figures are printed to a tenth of a microsecond and need them.
double micros(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

// Sorts its own copy, so the caller's samples keep their order. The index is p times the size, cut
// to an integer and held to the last element: 300 samples give index 150 for the median, 2,000
// samples give 1980 for p99. An empty set gives 0.
double pct(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// The content field is itself JSON held as a string, so the outer toJson escapes its quotes and
// the receiver has to parse twice.
QByteArray completion()
{
    const QJsonObject message{{"role", "assistant"}, {"content", "{\"translation\":\"这是译文。\"}"}};
    return QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{{"message", message}}}}})
        .toJson(QJsonDocument::Compact);
}

// libcurl aborts a transfer whose write callback returns fewer bytes than it was given, so this
// reports everything as taken. Without a callback, libcurl would write the answers to stdout among
// the results.
size_t discard(char *, size_t size, size_t n, void *)
{
    return size * n;
}

// Only curl_easy_perform is timed, not the setup or cleanup. Each call has a new handle, so
// connecting is part of the figure. libcurl does not copy CURLOPT_POSTFIELDS, so body must live
// until the transfer ends.
double barePost(const QByteArray &url, const QByteArray &body)
{
    CURL *e = curl_easy_init();
    curl_slist *h = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(e, CURLOPT_URL, url.constData());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, h);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &discard);
    const auto start = Clock::now();
    curl_easy_perform(e);
    const double us = micros(Clock::now() - start);
    curl_slist_free_all(h);
    curl_easy_cleanup(e);
    return us;
}

wl::LookupRequest sentenceLookup(const QString &text, bool ai = false)
{
    wl::LookupRequest request;
    request.text = text;
    request.ai = ai;
    return request;
}

// Makes the asynchronous lookup blocking: the callback fulfils a local promise and get() waits for
// it. The callback must therefore run exactly once; with no call this would hang, and a second
// set_value would throw. The time includes handing the reply back to this thread.
double engineLookup(const wl::LookupEngine &engine, const wl::LookupRequest &request, int *status = nullptr)
{
    std::promise<wl::LookupReply> promise;
    auto future = promise.get_future();
    const auto start = Clock::now();
    engine.lookupAsync(request, [&promise](wl::LookupReply r) { promise.set_value(std::move(r)); });
    const wl::LookupReply reply = future.get();
    const double us = micros(Clock::now() - start);
    if (status)
        *status = reply.status;
    return us;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString db = argc > 1 ? QString::fromLocal8Bit(argv[1]) : wl::defaultDictionaryPath();
    QFile wordsFile(QStringLiteral(WORDLARK_BENCH_DATA "/words-10k.txt"));
    if (!wordsFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_ai: no benchmark words\n");
        return 1;
    }
    QList<QByteArray> words = wordsFile.readAll().split('\n');
    // Empty pieces, such as the one after a final newline, go before the cut, so the 2,000 are all
    // real entries.
    words.removeAll(QByteArray());
    words = words.mid(0, 2000);

    LoopbackHttpServer fast([](const wl::test::SeenRequest &) {
        return CannedReply{200, {{"Content-Type", "application/json"}}, completion()};
    });
    LoopbackHttpServer slow([](const wl::test::SeenRequest &) {
        return CannedReply{200, {{"Content-Type", "application/json"}}, completion(), 5000};
    });
    // barePost connects anew for every request, so the AI path must not gain from a kept
    // connection, or the difference would no longer be its overhead.
    fast.setKeepAlive(false);

    wl::AiSettings settings;
    settings.baseUrl = fast.url(QStringLiteral("/v1"));
    settings.modelName = QStringLiteral("bench");
    // Shared with the engine and also kept here: part 3 calls the service directly, and part 2
    // switches its provider while the engine stays in use.
    auto service = std::make_shared<wl::AiSentenceService>(settings);
    wl::LookupEngine engine(db, service, 0); // no dictionary cache: every word is looked up
    // Opened before any timing, so the first sample does not carry the cost.
    if (auto opened = engine.ensureOpen(); !opened) {
        std::fprintf(stderr, "bench_ai: %s\n", qPrintable(opened.error()));
        return 1;
    }

    // 1. Overhead.
    const QByteArray url = settings.endpoint().toUtf8();
    const QByteArray body = QByteArray(R"({"model":"bench","messages":[{"role":"user","content":"x"}]})");
    std::vector<double> bare, viaAi;
    // The two paths alternate, so a change in machine load affects both sets. The number in the
    // sentence keeps each AI request out of the answer cache.
    for (int i = 0; i < 300; ++i) {
        bare.push_back(barePost(url, body));
        const QByteArray sentence = "this is benchmark sentence number " + QByteArray::number(i) + " for the provider";
        int status = 0;
        viaAi.push_back(engineLookup(engine, sentenceLookup(QString::fromUtf8(sentence)), &status));
        // An error could come back faster than a translation and flatter the median, so anything
        // but 200 ends the run.
        if (status != 200) {
            std::fprintf(stderr, "bench_ai: AI lookup answered %d\n", status);
            return 1;
        }
    }
    // The overhead is the difference of the two medians, not the median of the paired differences.
    const double bareMedian = pct(bare, 0.5), aiMedian = pct(viaAi, 0.5);
    std::printf("AI path: median %.0f us, bare POST to the same provider: median %.0f us, overhead %.0f us\n", aiMedian,
                bareMedian, aiMedian - bareMedian);

    // 3. Cache hit.
    std::vector<double> hits;
    // The text must match part 1 character for character, or the lookup goes to the provider
    // instead of the cache.
    for (int i = 0; i < 300; ++i)
        hits.push_back(engineLookup(
            engine, sentenceLookup(QStringLiteral("this is benchmark sentence number %1 for the provider").arg(i))));
    std::vector<double> serviceHits;
    for (int i = 0; i < 300; ++i) {
        wl::SentenceRequest r;
        r.text = QStringLiteral("this is benchmark sentence number %1 for the provider").arg(i);
        r.source = QStringLiteral("en");
        const auto start = Clock::now();
        // The clock stops when answer() returns and nothing waits for the callback, so only work
        // done within the call is counted.
        service->answer(r, [](wl::LookupReply) {});
        serviceHits.push_back(micros(Clock::now() - start));
    }
    std::printf("cache hit: through the engine (dictionary check included) median %.1f us, p99 %.1f us; "
                "the AI service alone median %.1f us, p99 %.1f us\n",
                pct(hits, 0.5), pct(hits, 0.99), pct(serviceHits, 0.5), pct(serviceHits, 0.99));

    // 2. Word lookups, idle and with 20 AI requests waiting on a 5 s provider.
    const auto wordRun = [&] {
        std::vector<double> us;
        for (const QByteArray &w : words)
            us.push_back(engineLookup(engine, sentenceLookup(QString::fromUtf8(w), true)));
        return us;
    };
    // Has to run before the slow requests are sent, as it is the baseline for the busy run.
    const std::vector<double> idle = wordRun();
    settings.baseUrl = slow.url(QStringLiteral("/v1"));
    service->setSettings(settings);
    // Atomic because the callbacks may run on another thread while this one reads the count.
    std::atomic<int> answered{0};
    for (int i = 0; i < 20; ++i)
        engine.lookupAsync(sentenceLookup(QStringLiteral("a slow sentence number %1").arg(i)),
                           [&answered](wl::LookupReply) { ++answered; });
    // The busy run may start only once the provider holds all 20 requests; otherwise its first
    // words would be measured under a lighter load.
    if (!slow.waitForRequests(20, 10000)) {
        std::fprintf(stderr, "bench_ai: the slow provider did not get 20 requests\n");
        return 1;
    }
    const auto busyStart = Clock::now();
    const std::vector<double> busy = wordRun();
    const double busySeconds = micros(Clock::now() - busyStart) / 1e6;
    // The answered count and the run time show whether the load lasted: a count above 0 means that
    // the last words ran with fewer than 20 requests waiting.
    std::printf(
        "word lookups (%lld words): idle p50 %.0f us p99 %.0f us; with 20 AI requests waiting: p50 %.0f us p99 %.0f us "
        "(%d of 20 answered meanwhile, run took %.2f s)\n",
        qlonglong(words.size()), pct(idle, 0.5), pct(idle, 0.99), pct(busy, 0.5), pct(busy, 0.99), answered.load(),
        busySeconds);
    // The callbacks refer to the local counter, so main must not return before all 20 have run.
    while (answered.load() < 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return 0;
}
