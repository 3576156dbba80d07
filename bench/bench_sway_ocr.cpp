// "截图取词" in a Wayland session (headless sway; run under tests/support/with-sway.sh with
// QT_QPA_PLATFORM=xcb): the whole application in this process on Xwayland, a native Wayland
// window showing a sentence:
//   QT_QPA_PLATFORM=xcb tests/support/with-sway.sh $PWD/build/bench/bench_sway_ocr [ROUNDS]
// 1. The still alone: every output copied through screencopy (1600x1000), ROUNDS rounds.
// 2. The action (as the shortcut runs it) → the picker shown: every overlay mapped and
//    exposed, holding the keyboard and pointer.
// 3. Enter on the window under the pointer (through the compositor's virtual keyboard) → the
//    recognised text in the pick window (its first frame with the text).
// ROUNDS rounds each (default 20); min / median / p90 / max in milliseconds.
#include "app/Application.h"
#include "app/RemoteControl.h"
#include "app/WindowShell.h"
#include "assistant/FrontEnd.h"
#include "assistant/HostChannel.h"
#include "assistant/SettingShortcuts.h"
#include "platform/wayland/SwayIpc.h"
#include "platform/wayland/WaylandScreencopy.h"
#include "screentext/ScreenTextReader.h"
#include "support/LoopbackHttpServer.h"
#include "support/QuickItems.h"
#include "support/ReceiverProcess.h"
#include "support/TempHome.h"
#include "support/X11Checks.h"
#include "views/pick/PickController.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace wl;
using namespace wl::test;

namespace {

// Takes the list by value, so sorting leaves the caller's samples in round order. The figures are
// picked by index without interpolation: of 20 samples the median is v[10], the 11th smallest, and
// p90 is v[18], the 19th.
void report(const char *what, QList<double> v)
{
    std::sort(v.begin(), v.end());
    // first() and last() below need at least one element.
    if (v.isEmpty()) {
        std::printf("  %-40s no samples\n", what);
        return;
    }
    std::printf("  %-40s min %6.1f  median %6.1f  p90 %6.1f  max %6.1f ms  (%lld rounds)\n", what, v.first(),
                v[v.size() / 2], v[std::min<qsizetype>(v.size() - 1, v.size() * 9 / 10)], v.last(),
                qlonglong(v.size()));
}

// True only if the tool starts within 5 s, ends within 15 s and exits with 0. The wait keeps the
// event loop turning because the application under test lives in this same thread; a blocking wait
// would freeze its windows while the tool acts on them.
bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForStarted(5000) && QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 15000)
        && p.exitCode() == 0;
}

// Gives the same translation to every request, whatever it asks, so no lookup depends on an
// outside service.
CannedReply answer(const SeenRequest &)
{
    CannedReply reply;
    reply.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    reply.body = R"({"translations":[{"translation":"译文"}]})";
    return reply;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication qapp(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    TempHome home;
    LoopbackHttpServer service(&answer);
    // Written before Application is constructed, so the loopback address is already in the
    // settings when it comes up.
    home.writeSettings({{"setting.service.url", service.url(QStringLiteral("/api/v1"))}});

    Application app;
    QString why;
    // start() runs only once the claim is Owned.
    if (app.claimRemoteControl(&why) != RemoteControl::Claim::Owned || !app.start()) {
        std::fprintf(stderr, "the application did not start\n");
        return 1;
    }
    ReceiverProcess field(ReceiverProcess::Kind::WaylandTextField);
    if (!field.start()) {
        std::fprintf(stderr, "the receiver did not start\n");
        return 1;
    }
    const QString sentence = QStringLiteral("Reading is good for you.");
    field.request(QStringLiteral("picture 22"));
    // Base64 keeps the sentence free of spaces within the request.
    field.request(QStringLiteral("set ") + QString::fromLatin1(sentence.toUtf8().toBase64()));
    const QPoint pointer = QCursor::pos();
    // Puts the window under the pointer, since Enter later takes the window found there. A pointer
    // at (800, 500) gives a corner at (700, 460), so it lies 100 right and 40 down inside; at (30,
    // 20) the corner is held at (0, 0) and the pointer is still inside.
    const QRect place(std::max(0, pointer.x() - 100), std::max(0, pointer.y() - 40), 520, 110);
    run(QStringLiteral("swaymsg"),
        {QStringLiteral("[app_id=\"wordlark-receiver\"] floating enable, resize set %1 %2, "
                        "move absolute position %3 %4")
             .arg(place.width())
             .arg(place.height())
             .arg(place.x())
             .arg(place.y())});
    QTest::qWait(500);

    std::printf("screencopy, one 1600x1000 output\n");
    QList<double> copies;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        const auto shot = captureWaylandOutputs();
        if (!shot) {
            std::fprintf(stderr, "screencopy failed: %s\n", qPrintable(shot.error()));
            return 1;
        }
        copies.append(t.nsecsElapsed() / 1e6);
    }
    report("still of every output", copies);

    ScreenTextReader *reader = app.screenText();
    SettingShortcuts *shortcuts = app.frontEnd(QStringLiteral("main"))->shortcuts();
    QQuickWindow *pick = app.shell().window(QStringLiteral("pick"));
    auto *controller =
        findItem(pick->contentItem(), QLatin1String("pickApp"))->property("controller").value<PickController *>();
    // One clock for all rounds, never restarted, so stamps taken in the handlers and in the loop
    // can be subtracted from each other.
    QElapsedTimer clock;
    clock.start();
    qint64 released = -1, textShown = -1;
    QObject::connect(reader, &ScreenTextReader::regionTaken, [&] { released = clock.nsecsElapsed(); });
    // Keeps only the first frame after the region was taken that has text to show; frames before
    // that find `released` still -1. Passing `pick` as context runs the handler in the window's
    // thread, even if a render thread emits the signal.
    QObject::connect(pick, &QQuickWindow::frameSwapped, pick, [&] {
        if (released >= 0 && textShown < 0 && controller->isShow() && !controller->source().isEmpty())
            textShown = clock.nsecsElapsed();
    });

    QList<double> shown, read;
    int misread = 0;
    for (int i = 0; i < rounds + 1; ++i) { // the first round loads the models, and is left out
        // Back to "not yet" before the shortcut, or the previous round's stamps would end this
        // round's wait at once.
        released = textShown = -1;
        field.activate();
        const qint64 asked = clock.nsecsElapsed();
        shortcuts->pressPickOcr();
        const bool up = QTest::qWaitFor(
            [&] {
                if (!reader->picking() || !reader->inputGrabbed())
                    return false;
                // One overlay that is not ready keeps the wait going, so the time is that of the
                // slowest output.
                for (QWindow *w : reader->overlays())
                    if (!w->isExposed() || !viewable(w))
                        return false;
                return true;
            },
            10000);
        if (!up) {
            std::fprintf(stderr, "round %d: the picker did not come up\n", i);
            return 1;
        }
        // Read after the wait returns, so it includes the wait's polling step; `textShown` is
        // stamped in its handler and does not.
        const double upMs = (clock.nsecsElapsed() - asked) / 1e6;
        // Starting wtype falls outside both figures: the first has ended, and the second counts
        // from regionTaken, not from the key press.
        run(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("Right")});
        run(QStringLiteral("wtype"), {QStringLiteral("-k"), QStringLiteral("Return")});
        // The text may already have appeared while run() kept the event loop turning; the wait
        // then returns at once.
        if (!QTest::qWaitFor([&] { return textShown >= 0; }, 15000)) {
            std::fprintf(stderr, "round %d: no text in the pick window\n", i);
            return 1;
        }
        // An exact comparison: one wrong letter or space counts the round as misread, but its
        // times are still kept.
        if (controller->source() != sentence)
            ++misread;
        if (i > 0) {
            shown.append(upMs);
            read.append((textShown - released) / 1e6);
        }
        controller->setProperty("pinned", false);
        // The next round starts after the window has gone, or after 5 s with only a warning.
        app.frontEnd(QStringLiteral("pick"))->host().emitEvent(QStringLiteral("global_pick_hide"));
        if (!QTest::qWaitFor([&] { return !viewable(pick); }, 5000))
            std::fprintf(stderr, "round %d: the pick window stayed\n", i);
    }
    std::printf("the region picker, %s\n", "a 520x110 native window of 22 px text");
    report("action -> picker shown", shown);
    report("Enter -> text in the pick window", read);
    // Out of rounds + 1, because the untimed first round is checked for misreading too: 21 by
    // default. Misreadings do not change the exit code.
    std::printf("  misread: %d of %d\n", misread, rounds + 1);
    return 0;
}
