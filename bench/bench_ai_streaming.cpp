// The AI's cost and speed as the launcher's user meets them, on the real translation page
// (real stores, the built-in dictionary in process, its AI service asking a loopback provider
// that streams its answers in pieces):
//  1. typing: sentences of about 30 characters typed letter by letter at 16 characters a
//     second on the polish and the translation page; per sentence, the AI requests the
//     provider received and those of them it wrote to the end although a newer one had
//     superseded them (read to the end for nothing);
//  2. first words: a sentence looked up at once (Enter), the provider's first piece coming
//     after 200 ms and the rest slowly; the time from the provider writing its first piece to
//     the first frame the window swapped with those words on screen (median, p95).
// Run on an X server:  tests/support/with-x11.sh build/bench/bench_ai_streaming [ROUNDS]
#include "views/PageHarness.h"

#include "ai/AiSentenceService.h"
#include "assistant/EngineLookupService.h"
#include "engine/DictionaryLocation.h"
#include "engine/LookupEngine.h"
#include "support/FakeChatProvider.h"
#include "support/LocalProxy.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace wl;
using namespace wl::test;
using Clock = std::chrono::steady_clock;

namespace {

const QStringList kSentences = {
    QStringLiteral("I has went to school yesterday"),  QStringLiteral("She don't like the cold weather"),
    QStringLiteral("We was waiting for the last bus"), QStringLiteral("He buyed three apple at market"),
    QStringLiteral("They is going to visit us soon"),  QStringLiteral("My brother have two small dogs"),
};

double pct(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

QString userText(const QJsonObject &body)
{
    return body.value("messages").toArray().last().toObject().value("content").toString();
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    clearProxyEnvironment();
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 2;
    const QString db = defaultDictionaryPath(QCoreApplication::applicationDirPath());

    FakeChatProvider provider([](const QJsonObject &body) {
        return FakeChatProvider::jsonField("translation", "（" + userText(body) + "）", 4, 150, 30);
    });
    AiSettings settings;
    settings.baseUrl = provider.baseUrl();
    settings.modelName = QStringLiteral("bench-model");
    auto ai = std::make_shared<AiSentenceService>(settings);
    EngineLookupService service(std::make_shared<const LookupEngine>(db, ai));

    // 1. Typing.
    for (const QString &model : {QStringLiteral("polish"), QStringLiteral("translation")}) {
        PageHarness h(&service);
        h.translate().setModel(model);
        if (!h.load(model)) {
            std::fprintf(stderr, "the page did not load\n");
            return 1;
        }
        std::vector<double> requests, wasted;
        for (int r = 0; r < rounds; ++r) {
            for (const QString &sentence : kSentences) {
                h.key(Qt::Key_A, Qt::ControlModifier);
                h.key(Qt::Key_Backspace);
                h.settled();
                QTest::qWait(600);
                provider.waitForDone(provider.count(), 5000);
                provider.clear();
                // Unique per round, so no answer comes from the cache.
                const QString text = r == 0 ? sentence : sentence + QStringLiteral(" ") + QString::number(r);
                for (const QChar c : text) {
                    h.type(QString(c));
                    QTest::qWait(62);
                }
                if (!QTest::qWaitFor([&] { return !h.translate().loading() && h.translate().answerInput() == text; },
                                     10000)) {
                    std::fprintf(stderr, "\"%s\": no answer within 10 s, left out\n", qPrintable(text));
                    continue;
                }
                provider.waitForDone(provider.count(), 5000);
                const auto seen = provider.requests();
                int w = 0;
                for (qsizetype i = 0; i + 1 < seen.size(); ++i)
                    w += seen.at(i).finished ? 1 : 0;
                if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
                    for (const auto &one : seen)
                        std::printf("  asked: %s%s\n", qPrintable(one.userText),
                                    one.finished ? " (read to the end)" : " (given up)");
                requests.push_back(double(seen.size()));
                wasted.push_back(w);
            }
        }
        const auto sum = [](const std::vector<double> &v) {
            double s = 0;
            for (double x : v)
                s += x;
            return s;
        };
        std::printf("typing on the %s page: %zu sentences, AI requests per sentence: mean %.2f, max %.0f; "
                    "read to the end for nothing per sentence: mean %.2f, max %.0f\n",
                    qPrintable(model), requests.size(), sum(requests) / double(requests.size()),
                    *std::max_element(requests.begin(), requests.end()), sum(wasted) / double(wasted.size()),
                    *std::max_element(wasted.begin(), wasted.end()));
    }

    // 2. First words on screen.
    provider.setScript([](const QJsonObject &body) {
        return FakeChatProvider::jsonField("translation", "这是一句慢慢写出来的译文：" + userText(body), 3, 200, 80);
    });
    PageHarness h(&service);
    if (!h.load())
        return 1;
    std::vector<double> firstWords;
    for (int i = 0; i < 20 * rounds; ++i) {
        const QString text = QStringLiteral("A sentence to translate, number %1, comes slowly.").arg(i);
        h.key(Qt::Key_A, Qt::ControlModifier);
        h.key(Qt::Key_Backspace);
        h.settled();
        provider.clear();
        QGuiApplication::clipboard()->setText(text);
        Clock::time_point shownAt{};
        QMetaObject::Connection c = QObject::connect(
            h.window.get(), &QQuickWindow::frameSwapped, h.window.get(),
            [&] {
                QQuickItem *s = h.find("streamedText");
                if (shownAt == Clock::time_point{} && s && s->isVisible()
                    && !s->property("plainText").toString().isEmpty())
                    shownAt = Clock::now();
            },
            Qt::DirectConnection);
        h.key(Qt::Key_V, Qt::ControlModifier);
        if (!QTest::qWaitFor([&] { return shownAt != Clock::time_point{}; }, 10000))
            std::fprintf(stderr, "lookup %d: no words on screen within 10 s, left out\n", i);
        QObject::disconnect(c);
        const auto seen = provider.requests();
        if (!seen.isEmpty() && shownAt != Clock::time_point{} && seen.first().firstPieceAt != Clock::time_point{})
            firstWords.push_back(
                std::chrono::duration<double, std::milli>(shownAt - seen.first().firstPieceAt).count());
        if (!QTest::qWaitFor([&] { return !h.translate().loading(); }, 10000)) {
            std::fprintf(stderr, "lookup %d: still loading after 10 s\n", i);
            return 1;
        }
    }
    if (qEnvironmentVariableIsSet("BENCH_VERBOSE")) {
        for (double v : firstWords)
            std::printf(" %.1f", v);
        std::printf("\n");
    }
    std::printf("first words on screen after the provider's first piece: %zu lookups, median %.1f ms, p95 %.1f ms\n",
                firstWords.size(), pct(firstWords, 0.5), pct(firstWords, 0.95));
    return 0;
}
