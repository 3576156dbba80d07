// "截图取词" on a real X server, with the whole application in this process (run under
// tests/support/with-x11.sh):
//   tests/support/with-x11.sh build/bench/bench_x11_ocr [ROUNDS]
// 1. Memory: the app's resident size after start, after 10 s idle with the recognition models
//    not yet used (no growth expected: they load on first use), and after the first reading.
// 2. Mouse released on a 600x120 region of 16 px text (light, English; dark, Chinese) → the
//    recognised text in the pick window (the pop-up's first frame with the text set), and →
//    the answer shown (from a loopback service that answers at once). ROUNDS rounds per set
//    (default 20); min / median / p90 / max in milliseconds.
#include "app/Application.h"
#include "app/WindowShell.h"
#include "assistant/FrontEnd.h"
#include "assistant/HostChannel.h"
#include "assistant/PickStore.h"
#include "assistant/SettingShortcuts.h"
#include "ocr/OcrEngine.h"
#include "screentext/ScreenTextReader.h"
#include "support/LoopbackHttpServer.h"
#include "support/PickBodyName.h"
#include "support/PictureWindow.h"
#include "support/ProcStatus.h"
#include "support/QuickItems.h"
#include "support/TempHome.h"
#include "support/TextPicture.h"
#include "support/X11Checks.h"
#include "views/pick/PickController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace wl;
using namespace wl::bench;
using namespace wl::test;

namespace {

// Takes its own copy of the list, so sorting leaves the caller's order alone. The indexes pick
// real samples without interpolating: for 20 rounds the median is v[10], the upper of the two
// middle values, and p90 is v[18], the second largest.
void report(const char *what, QList<double> v)
{
    std::sort(v.begin(), v.end());
    // first(), last() and the indexes below need at least one element.
    if (v.isEmpty()) {
        std::printf("  %-34s no samples\n", what);
        return;
    }
    std::printf("  %-34s min %6.1f  median %6.1f  p90 %6.1f  max %6.1f ms  (%lld rounds)\n", what, v.first(),
                v[v.size() / 2], v[std::min<qsizetype>(v.size() - 1, v.size() * 9 / 10)], v.last(),
                qlonglong(v.size()));
}

// Ignores the request and gives the same translation each time, so the answer time measures the
// application rather than a service.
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
    // atoi gives 0 for text that is not a number, which the lower bound turns into one round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    TempHome home;
    LoopbackHttpServer service(&answer);
    // The settings must name the loopback service before the application below is built and
    // started.
    home.writeSettings({{"setting.service.url", service.url(QStringLiteral("/api/v1"))}});

    Application app;
    if (!app.start())
        return 1;
    // Each round presses a shortcut, which does nothing until it is registered, so wait up to 20 s
    // for that.
    if (!QTest::qWaitFor(
            [&] {
                return !app.frontEnd(QStringLiteral("main"))
                            ->shortcuts()
                            ->registered(SettingShortcuts::PickOcr)
                            .isEmpty();
            },
            20000)) {
        std::fprintf(stderr, "shortcuts not registered\n");
        return 1;
    }
    QQuickWindow *pick = app.shell().window(QStringLiteral("pick"));
    auto *controller =
        findItem(pick->contentItem(), QLatin1String("pickApp"))->property("controller").value<PickController *>();
    PickStore *store = app.frontEnd(QStringLiteral("pick"))->pick();
    ScreenTextReader *reader = app.screenText();

    // 1. Memory before and after the first use.
    QTest::qWait(2000);
    const long started = long(rssKiB());
    // qWait keeps the event loop running, so the application's own timers and deferred work still
    // count towards the idle figure.
    QTest::qWait(10000);
    const long idle = long(rssKiB());
    std::printf("memory (VmRSS)\n  after start %ld KiB; after 10 s idle %ld KiB (%+ld); models loaded: %s\n", started,
                idle, idle - started, OcrEngine::shared().loaded() ? "yes" : "no");

    // Used both to draw the pictures and to work out the drag, so the region read is the whole
    // picture.
    const QSize region(600, 120);
    const QImage english =
        textPicture({QStringLiteral("The quick brown fox jumps over the lazy dog."),
                     QStringLiteral("Pack my box with five dozen liquor jugs."), QStringLiteral("The end")},
                    latinFont, 16, false, region);
    const QImage chinese = textPicture({QStringLiteral("今天天气很好，我们去公园散步吧。"),
                                        QStringLiteral("机器翻译可以帮助我们理解外语文章"), QStringLiteral("你好")},
                                       chineseFont, 16, true, region);
    PictureWindow window(english);
    window.setPosition(200, 200);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the picture window was not shown\n");
        return 1;
    }
    QTest::qWait(300);

    // Started once and never restarted: the three marks below are offsets on this one clock, and
    // only their differences are reported.
    QElapsedTimer clock;
    clock.start();
    // -1 means "not yet in this round". The handlers below fill the marks in, and the round loop
    // resets them.
    qint64 released = -1, textShown = -1, answered = -1;
    QObject::connect(reader, &ScreenTextReader::regionTaken, [&] { released = clock.nsecsElapsed(); });
    // With a threaded render loop this signal comes from the render thread. Passing pick as the
    // context runs the handler in the window's own thread, where it can read the controller and
    // set the marks without a lock.
    QObject::connect(pick, &QQuickWindow::frameSwapped, pick, [&] {
        // Counts only the first frame after the release that has a visible pop-up and a non-empty
        // source; later frames leave the mark alone.
        if (released >= 0 && textShown < 0 && controller->isShow() && !controller->source().isEmpty())
            textShown = clock.nsecsElapsed();
    });
    // This mark comes from the store's loading state and not from a drawn frame, so it can fall
    // before or after textShown.
    QObject::connect(store, &PickStore::loadingUpdated, [&] {
        if (released >= 0 && answered < 0 && !store->loading() && controller->isShow())
            answered = clock.nsecsElapsed();
    });

    const QPoint from = window.mapToGlobal(QPoint(0, 0));
    // The last pixel inside the region, (599, 119) from the window's corner, as both ends belong
    // to the drag.
    const QPoint to = window.mapToGlobal(QPoint(region.width() - 1, region.height() - 1));
    const auto mv = [](QPoint p) {
        return xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
    };

    // Declared outside the loop over the pictures, because the first reading happens once per run
    // and not once per set.
    bool first = true;
    for (const auto &[name, picture] : {std::pair{"english, light", english}, std::pair{"chinese, dark", chinese}}) {
        window.setPicture(picture);
        QTest::qWait(200);
        QList<double> toText, toAnswer;
        QString lastText;
        // One round more than asked for: round 0 of each set is left out of the samples, so 20
        // rounds make 21 readings and 20 samples.
        for (int i = 0; i < rounds + 1; ++i) {
            // Reset before the pop-up is hidden, so that a late frame or loading signal from the
            // previous round finds released at -1 and is ignored.
            released = textShown = answered = -1;
            controller->setProperty("pinned", false);
            if (controller->isShow())
                app.frontEnd(QStringLiteral("pick"))->host().emitEvent(QStringLiteral("global_pick_hide"));
            if (!QTest::qWaitFor([&] { return !viewable(pick); }, 5000)) {
                std::fprintf(stderr, "the pop-up did not hide\n");
                return 1;
            }
            mv(from);
            xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+x")});
            // Both conditions matter: without the input grab the button press would go to the
            // window under the pointer instead of the picker.
            if (!QTest::qWaitFor([&] { return reader->picking() && reader->inputGrabbed(); }, 5000)) {
                std::fprintf(stderr, "picker did not come up\n");
                return 1;
            }
            mv(from);
            xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
            // A stop halfway gives the picker motion while the button is down, as a real drag
            // does.
            mv((from + to) / 2);
            mv(to);
            xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
            // The two marks may arrive in either order, so the round ends only when both are set.
            if (!QTest::qWaitFor([&] { return textShown >= 0 && answered >= 0; }, 15000)) {
                std::fprintf(stderr, "no text in the pop-up (body %s)\n",
                             qPrintable(wl::test::bodyName(controller->body())));
                return 1;
            }
            lastText = controller->source();
            // Reported apart from the samples, as this reading includes any loading done on first
            // use.
            if (first) {
                std::printf("  after the first reading: %ld KiB (models loaded: %s); first release -> text %.0f ms\n",
                            long(rssKiB()), OcrEngine::shared().loaded() ? "yes" : "no", (textShown - released) / 1e6);
                first = false;
                continue;
            }
            // Reached in the second set, where first is already false; the first set leaves its
            // round 0 through the branch above.
            if (i == 0)
                continue; // the picture was just changed
            // Nanoseconds to milliseconds.
            toText.append((textShown - released) / 1e6);
            toAnswer.append((answered - released) / 1e6);
        }
        // Shows the text of the last round, so a reader can check that the timings belong to a
        // correct reading. Line breaks become slashes to keep it on one line.
        std::printf("release -> pick window, 600x120, 16 px, %s: \"%s\"\n", name,
                    qPrintable(QString(lastText).replace(u'\n', QStringLiteral(" / "))));
        report("recognised text shown", toText);
        report("answer shown", toAnswer);
    }
    std::printf("memory after the runs: %ld KiB\n", long(rssKiB()));
    return 0;
}
