// The pick pop-up in a Wayland session (headless sway; run under tests/support/with-sway.sh
// with QT_QPA_PLATFORM=xcb): the whole application in this process on Xwayland, a Qt text
// field as a native Wayland client holding the selection:
//   QT_QPA_PLATFORM=xcb tests/support/with-sway.sh $PWD/build/bench/bench_sway_pick [ROUNDS]
// or natively, sway without Xwayland and the panels as native Wayland windows:
//   QT_QPA_PLATFORM=wayland WORDLARK_SWAY_XWAYLAND=0 tests/support/with-sway.sh $PWD/build/bench/bench_sway_pick
// 1. `wordlark-cli pick-translate` started (as a sway binding starts it) → the first frame of
//    the pop-up that shows the explanations of the selected English word from the built-in
//    dictionary, the word read through the primary selection. ROUNDS rounds (default 40);
//    min / median / p95 / max in milliseconds, the command's own start-up included.
// 2. Enter (through the compositor's virtual keyboard) → a 50-character mixed Chinese/English
//    result fully typed into the field: characters per second and wrong characters (edit
//    distance), 20 rounds. The result comes from a loopback lookup service.
#include "app/Application.h"
#include "app/RemoteControl.h"
#include "support/LoopbackHttpServer.h"
#include "support/PickRounds.h"
#include "support/ReceiverProcess.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

using namespace wl;
using namespace wl::bench;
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

} // namespace

int main(int argc, char **argv)
{
    QApplication qapp(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    QTextStream out(stdout);
    TempHome home;
    LoopbackHttpServer service(&pickResultReply);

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
    ReceiverProcess field(ReceiverProcess::Kind::WaylandTextField);
    if (!field.start()) {
        std::fprintf(stderr, "the receiver did not start\n");
        return 1;
    }
    const QString cli = QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark-cli");
    PickDesk desk;
    desk.trigger = "wordlark-cli pick-translate";
    desk.field = "a Wayland Qt text field";
    desk.offerSelection = [&](const QString &text) {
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
    desk.summon = [&] { QProcess::startDetached(cli, {QStringLiteral("pick-translate")}); };
    desk.pressReturn = [&] { run(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("Return")}); };
    runPickRounds(app, service, field, rounds, desk, out);
    return 0;
}
