// Time to apply one 50-candidate launcher answer, against the one-frame budget (16 ms).
//   build/bench/bench_candidates [rounds]
// "apply": build the candidate list from the service's candidates and store the answer in the
// `translate` store (candidate list re-read, completion, translation and flags recomputed,
// refresh emitted). "answer to applied": the whole lookup step from the host's answer text:
// JSON parse, list building, the "[REMOTE]" log line and the apply. Inputs: the 50 most frequent
// words of words-10k.txt beginning with "con", each with two groups of definitions, typed "Con".
#include "assistant/Candidates.h"
#include "assistant/GlobalStore.h"
#include "assistant/HostChannel.h"
#include "assistant/LookupClient.h"
#include "assistant/SettingStore.h"
#include "assistant/TranslateStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

#include <algorithm>

#include <time.h>

namespace {

// A host that answers every `request` at once with a fixed body and ignores everything else.
class BenchHost : public wl::HostChannel
{
public:
    QString body;
    qint64 logged = 0;

    QString windowLabel() const override { return QStringLiteral("main"); }
    QCoro::Task<wl::Result<QJsonValue>> invoke(QString, QJsonObject) override { co_return QJsonValue(body); }
    QCoro::Task<wl::Result<QJsonValue>> storeGet(QString, QString) override { co_return QJsonValue(); }
    QCoro::Task<wl::Result<void>> storeSet(QString, QString, QJsonValue) override { co_return {}; }
    QCoro::Task<wl::Result<void>> storeSave(QString) override { co_return {}; }
    QCoro::Task<wl::Result<void>> autostartEnable() override { co_return {}; }
    QCoro::Task<wl::Result<void>> autostartDisable() override { co_return {}; }
    QCoro::Task<wl::Result<bool>> autostartIsEnabled() override { co_return false; }
    void emitEvent(QString, QJsonValue) override {}
    bool windowVisible() const override { return true; }
    bool isWindowVisible(const QString &) const override { return true; }
    void setWindowSize(QSizeF) override {}
    QSizeF windowSize() const override { return {}; }
    wl::Result<void> writeClipboard(QString) override { return {}; }
    void log(QString line) override { logged += line.size(); }
};

QJsonObject serviceAnswer()
{
    QFile file(QStringLiteral(WORDLARK_BENCH_DATA "/words-10k.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    QJsonArray candidates;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString word = QString::fromUtf8(line.trimmed());
        if (!word.startsWith(QLatin1String("con")))
            continue;
        const QJsonArray explains{
            QJsonObject{{QStringLiteral("definitions"),
                         QJsonArray{QStringLiteral("n. 释义一：") + word, QStringLiteral("释义二")}}},
            QJsonObject{{QStringLiteral("definitions"), QJsonArray{QStringLiteral("v. 释义三")}}},
        };
        candidates.append(QJsonObject{{QStringLiteral("spell"), word}, {QStringLiteral("explains"), explains}});
        if (candidates.size() == 50)
            break;
    }
    if (candidates.size() != 50)
        qFatal("words-10k.txt has fewer than 50 words beginning with \"con\"");
    return QJsonObject{
        {QStringLiteral("word"),
         QJsonObject{{QStringLiteral("phonetics"),
                      QJsonArray{QJsonObject{{QStringLiteral("phonetic"), QStringLiteral("kɒn")}}}}}},
        {QStringLiteral("translations"),
         QJsonArray{QJsonObject{{QStringLiteral("translation"), QStringLiteral("骗局")}}}},
        {QStringLiteral("candidates"), candidates},
    };
}

// CPU time of this thread, in microseconds: unlike wall time it leaves out the time the
// scheduler gave to other processes (the machine is shared).
double threadCpuUs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

struct Figures {
    double median = 0, p99 = 0, max = 0;
};

Figures summarise(QList<double> us)
{
    std::sort(us.begin(), us.end());
    return {us.at(us.size() / 2), us.at(std::min<qsizetype>(us.size() - 1, us.size() * 99 / 100)), us.last()};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(10, atoi(argv[1])) : 2000;
    QTextStream out(stdout);

    const QJsonObject answer = serviceAnswer();
    const QString typed = QStringLiteral("Con");

    BenchHost host;
    host.body = QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
    wl::SettingStore settings(host);
    wl::LookupClient client(host, settings);
    wl::GlobalStore global(host, settings);
    wl::TranslateStore store(host, client, global, settings);
    store.update(typed);

    // Apply only: what the lookup step does once it holds the parsed answer.
    QList<double> applyUs, applyCpuUs;
    QElapsedTimer t;
    for (int i = 0; i < rounds; ++i) {
        QJsonObject result = answer;
        result.insert(QStringLiteral("tag"), i); // a different answer each round
        store.before();
        const double cpu0 = threadCpuUs();
        t.start();
        result.insert(
            QStringLiteral("candidates"),
            wl::candidates::toJson(wl::candidates::build(typed, answer.value(QStringLiteral("candidates")).toArray())));
        store.after(result);
        applyUs << t.nsecsElapsed() / 1e3;
        applyCpuUs << threadCpuUs() - cpu0;
    }
    if (!store.firstCandidate().startsWith(typed))
        qFatal("unexpected completion %s", qPrintable(store.firstCandidate()));
    if (store.candidates().size() != 50)
        qFatal("candidate list not applied");

    // Answer text to applied answer, through the store's own lookup step.
    QList<double> stepUs;
    for (int i = 0; i < rounds; ++i) {
        bool done = false;
        store.query(typed, [&] {
            stepUs << t.nsecsElapsed() / 1e3;
            done = true;
        });
        // The step runs on the next turn of the event loop; time it from there.
        t.start();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    const Figures apply = summarise(applyUs);
    const Figures applyCpu = summarise(applyCpuUs);
    const Figures step = summarise(stepUs);
    out << "bench_candidates: " << rounds << " rounds, 50 candidates, typed \"" << typed << "\", completion \""
        << store.firstCandidate() << "\"\n";
    out << QStringLiteral("  apply (build list + derived values): median %1 us, p99 %2 us, max %3 us\n")
               .arg(apply.median, 0, 'f', 1)
               .arg(apply.p99, 0, 'f', 1)
               .arg(apply.max, 0, 'f', 1);
    out << QStringLiteral("  apply, thread CPU time: median %1 us, p99 %2 us, max %3 us\n")
               .arg(applyCpu.median, 0, 'f', 1)
               .arg(applyCpu.p99, 0, 'f', 1)
               .arg(applyCpu.max, 0, 'f', 1);
    out << QStringLiteral("  answer text to applied (parse + build + log + apply, incl. one event-loop turn): "
                          "median %1 us, p99 %2 us, max %3 us\n")
               .arg(step.median, 0, 'f', 1)
               .arg(step.p99, 0, 'f', 1)
               .arg(step.max, 0, 'f', 1);
    out << QStringLiteral("  budget: one frame = 16000 us; apply uses %1 % of it (median)\n")
               .arg(apply.median / 160.0, 0, 'f', 2);
    return 0;
}
