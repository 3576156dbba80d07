// The pick pop-up in a Wayland session (headless sway; run under tests/support/with-sway.sh
// with QT_QPA_PLATFORM=xcb): the whole application in this process on Xwayland, a Qt text
// field as a native Wayland client holding the selection:
//   QT_QPA_PLATFORM=xcb tests/support/with-sway.sh $PWD/build/bench/bench_sway_pick [ROUNDS]
// 1. `wordlark-cli pick-translate` started (as a sway binding starts it) → the first frame of
//    the pop-up that shows the explanations of the selected English word from the built-in
//    dictionary, the word read through the primary selection. ROUNDS rounds (default 40);
//    min / median / p95 / max in milliseconds, the command's own start-up included.
// 2. Enter (through the compositor's virtual keyboard) → a 50-character mixed Chinese/English
//    result fully typed into the field: characters per second and wrong characters (edit
//    distance), 20 rounds. The result comes from a loopback lookup service.
#include "app/Application.h"
#include "app/RemoteControl.h"
#include "app/WindowShell.h"
#include "assistant/FrontEnd.h"
#include "assistant/HostChannel.h"
#include "assistant/SettingShortcuts.h"
#include "assistant/SettingStore.h"
#include "support/LoopbackHttpServer.h"
#include "support/QuickItems.h"
#include "support/ReceiverProcess.h"
#include "support/TempHome.h"
#include "views/pick/PickController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTextStream>

#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace wl;
using namespace wl::test;

namespace {

// Runs a tool to its end, keeping the event loop turning.
bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForStarted(5000) && QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 15000)
        && p.exitCode() == 0;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

void report(QTextStream &out, const char *what, const std::vector<double> &ms)
{
    if (ms.empty())
        return;
    out << what << ": n=" << ms.size() << "  min " << percentile(ms, 0) << "  median " << percentile(ms, 0.5)
        << "  p95 " << percentile(ms, 0.95) << "  max " << percentile(ms, 1) << " ms\n";
    out.flush();
}

int editDistance(const QList<uint> &a, const QList<uint> &b)
{
    std::vector<int> prev(b.size() + 1), cur(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        prev[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        cur[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j)
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

// 49 characters from the service; one more is typed in the pop-up before Enter.
const QString kResult = QStringLiteral("我们明天下午3点在Room 201开会，请带上laptop和project report草稿，谢谢");

} // namespace

int main(int argc, char **argv)
{
    QApplication qapp(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    QTextStream out(stdout);
    TempHome home;
    LoopbackHttpServer service([](const SeenRequest &) {
        CannedReply r;
        r.headers = {{"Content-Type", "application/json; charset=utf-8"}};
        r.body = QJsonDocument(QJsonObject{{"translations", QJsonArray{QJsonObject{{"translation", kResult}}}}})
                     .toJson(QJsonDocument::Compact);
        return r;
    });

    Application app;
    QString why;
    if (app.claimRemoteControl(&why) != RemoteControl::Claim::Owned) {
        std::fprintf(stderr, "the bus name is taken: %s\n", qPrintable(why));
        return 1;
    }
    if (!app.start()) {
        std::fprintf(stderr, "the application did not start\n");
        return 1;
    }
    FrontEnd *fe = app.frontEnd(QStringLiteral("pick"));
    QQuickWindow *pick = app.shell().window(QStringLiteral("pick"));
    auto *controller =
        findItem(pick->contentItem(), QLatin1String("pickApp"))->property("controller").value<PickController *>();
    ReceiverProcess field(ReceiverProcess::Kind::WaylandTextField);
    if (!field.start()) {
        std::fprintf(stderr, "the receiver did not start\n");
        return 1;
    }
    const QString cli = QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark-cli");
    const auto hide = [&] {
        fe->host().emitEvent(QStringLiteral("global_pick_hide"));
        if (!QTest::qWaitFor([&] { return !pick->isVisible(); }, 5000))
            std::fprintf(stderr, "the pick window is still shown 5 s after it was hidden\n");
        field.activate();
    };
    // The field holds `text` all selected, offered as PRIMARY as a mouse selection would.
    const auto select = [&](const QString &text) {
        field.request(QStringLiteral("set ") + QString::fromLatin1(text.toUtf8().toBase64()));
        field.request(QStringLiteral("select 0 %1").arg(text.size()));
        field.activate();
        // A Wayland client claims a selection with the serial of an input event it got.
        run(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("Shift_L")});
        field.request(QStringLiteral("primary"));
        if (!QTest::qWaitFor(
                [&] {
                    QProcess p;
                    p.start(QStringLiteral("wl-paste"), {QStringLiteral("-p"), QStringLiteral("-n")});
                    p.waitForFinished(5000);
                    return p.readAllStandardOutput() == text.toUtf8();
                },
                5000))
            std::fprintf(stderr, "\"%s\" is not the primary selection after 5 s\n", qPrintable(text));
    };

    // 1. Shortcut → painted with the answer.
    const QStringList words = {QStringLiteral("apple"),    QStringLiteral("river"),    QStringLiteral("happy"),
                               QStringLiteral("window"),   QStringLiteral("language"), QStringLiteral("quickly"),
                               QStringLiteral("mountain"), QStringLiteral("teacher")};
    std::vector<double> latency;
    for (int i = -2; i < rounds; ++i) { // two warm-up rounds
        select(words[(i + 2) % words.size()]);
        QTest::qWait(100);
        QElapsedTimer t;
        bool painted = false;
        double at = 0;
        const auto connection = QObject::connect(
            pick, &QQuickWindow::frameSwapped, pick,
            [&] {
                if (!painted && pick->isVisible() && controller->body() == QLatin1String("explanations")) {
                    painted = true;
                    at = double(t.nsecsElapsed()) / 1e6;
                }
            },
            Qt::DirectConnection);
        t.start();
        QProcess::startDetached(cli, {QStringLiteral("pick-translate")});
        const bool ok = QTest::qWaitFor([&] { return painted; }, 5000);
        QObject::disconnect(connection);
        if (!ok) {
            std::fprintf(stderr, "round %d: no answer painted (body %s)\n", i, qPrintable(controller->body()));
        } else if (i >= 0) {
            latency.push_back(at);
        }
        hide();
    }
    report(out, "wordlark-cli pick-translate -> pop-up painted with the word's explanations", latency);

    // 2. Enter → the edited result typed into the field.
    fe->setting()->storeAndSave(SettingStore::serviceURLKey, service.url(QStringLiteral("/api/v1")));
    QTest::qWait(200);
    const QString edited = kResult + QStringLiteral("!");
    const int length = int(edited.toUcs4().size());
    int wrongTotal = 0;
    std::vector<double> cps;
    for (int i = -1; i < 20; ++i) {
        select(QStringLiteral("We meet tomorrow at 3 pm in Room 201."));
        QTest::qWait(100);
        QProcess::startDetached(cli, {QStringLiteral("pick-translate")});
        if (!QTest::qWaitFor(
                [&] {
                    return controller->body() == QLatin1String("result") && pick->activeFocusItem()
                        && pick->activeFocusItem()->objectName() == QLatin1String("pickResultArea");
                },
                5000)) {
            std::fprintf(stderr, "round %d: no result area with the keyboard (body %s)\n", i,
                         qPrintable(controller->body()));
            hide();
            continue;
        }
        QTest::keyClick(pick, Qt::Key_Exclam, Qt::ShiftModifier); // the user's own edit
        QElapsedTimer t;
        t.start();
        run(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("Return")});
        const QByteArray got = field.waitForText(edited.toUtf8(), 20000);
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        const int wrong = editDistance(QString::fromUtf8(got).toUcs4(), edited.toUcs4());
        if (i >= 0) {
            wrongTotal += wrong;
            cps.push_back(length / seconds);
        }
        if (wrong)
            std::fprintf(stderr, "round %d: typed \"%s\"\n", i, got.constData());
        if (!QTest::qWaitFor([&] { return !pick->isVisible(); }, 5000))
            std::fprintf(stderr, "round %d: the pick window is still shown 5 s after typing\n", i);
        field.activate();
    }
    if (!cps.empty()) {
        std::sort(cps.begin(), cps.end());
        out << "Enter -> " << length << " characters typed into a Wayland Qt text field: n=" << cps.size()
            << "  median " << cps[cps.size() / 2] << " chars/s  min " << cps.front() << "  max " << cps.back()
            << "  wrong characters in all runs: " << wrongTotal << '\n';
    }
    return 0;
}
