/*
 * Drives the pick pop-up through two timed series and prints a line for each. Both follow the same
 * cycle: put a selected text in the receiver field, summon the pop-up through the desk's
 * callbacks, wait for a given controller body, then see the window hidden and the field activated
 * again. The first series times the summons up to a painted frame; the second points the app at
 * the canned service and times the typing after Enter. Failed waits go to stderr and the run
 * carries on.
 */
#include "support/PickRounds.h"
#include "support/PickBodyName.h"

#include "app/Application.h"
#include "app/WindowShell.h"
#include "assistant/FrontEnd.h"
#include "assistant/HostChannel.h"
#include "assistant/SettingStore.h"
#include "support/Latency.h"
#include "support/QuickItems.h"
#include "support/ReceiverProcess.h"
#include "support/TextPicture.h"
#include "views/pick/PickController.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace wl::bench {

using namespace wl::test;

namespace {

// Runs the event loop asleep until `done` holds or `ms` pass, as the application's own loop
// runs. (QTest::qWaitFor sleeps 10 ms between its turns of the loop, so every queued step of
// the measured path would wait for the next turn: tens of milliseconds that are the
// benchmark's, not the application's.)
template <class F>
bool waitAsleep(F done, int ms)
{
    QDeadlineTimer deadline(ms);
    QTimer tick; // wakes the loop to look at the deadline
    // Without this timer a quiet event loop could sleep past the deadline; with it, a timeout is
    // noticed within about 50 ms.
    tick.start(50);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// 49 characters from the service; one more is typed in the pop-up before Enter.
const QString kResult = QStringLiteral("我们明天下午3点在Room 201开会，请带上laptop和project report草稿，谢谢");

} // namespace

CannedReply pickResultReply(const SeenRequest &)
{
    CannedReply r;
    r.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    r.body = QJsonDocument(QJsonObject{{"translations", QJsonArray{QJsonObject{{"translation", kResult}}}}})
                 .toJson(QJsonDocument::Compact);
    return r;
}

void runPickRounds(Application &app, const LoopbackHttpServer &service, ReceiverProcess &field, int rounds,
                   const PickDesk &desk, QTextStream &out)
{
    FrontEnd *fe = app.frontEnd(QStringLiteral("pick"));
    QQuickWindow *pick = app.shell().window(QStringLiteral("pick"));
    // Window, item and controller are looked up once and used in all rounds, so the pop-up's scene
    // must exist before this call.
    auto *controller =
        findItem(pick->contentItem(), QLatin1String("pickApp"))->property("controller").value<PickController *>();
    // The field holds `text` all selected, offered as PRIMARY as a mouse selection would.
    const auto select = [&](const QString &text) {
        // Base64 keeps spaces and non-ASCII characters of the text out of the command.
        field.request(QStringLiteral("set ") + QString::fromLatin1(text.toUtf8().toBase64()));
        field.request(QStringLiteral("select 0 %1").arg(text.size()));
        desk.offerSelection(text);
    };
    const auto hide = [&] {
        fe->host().emitEvent(QStringLiteral("global_pick_hide"));
        if (!QTest::qWaitFor([&] { return !pick->isVisible(); }, 5000))
            std::fprintf(stderr, "pick window did not hide\n");
        // Done even when the window failed to hide, so that the next round starts from the field.
        field.activate();
    };

    // 1. Shortcut → painted with the answer.
    const QStringList words = {QStringLiteral("apple"),    QStringLiteral("river"),    QStringLiteral("happy"),
                               QStringLiteral("window"),   QStringLiteral("language"), QStringLiteral("quickly"),
                               QStringLiteral("mountain"), QStringLiteral("teacher")};
    std::vector<double> latency;
    for (int i = -2; i < rounds; ++i) { // two warm-up rounds
        // The offset makes the index start at 0: round -2 takes "apple", round 0 "happy", and
        // round 6 wraps to "apple" again.
        select(words[(i + 2) % words.size()]);
        QTest::qWait(100);
        QElapsedTimer t;
        bool painted = false;
        double at = 0;
        // The time is taken as the frame is swapped, not when the waiting loop next looks. Frames
        // with another body are passed over, and `painted` keeps later frames from overwriting the
        // first match.
        const auto connection = QObject::connect(
            pick, &QQuickWindow::frameSwapped, pick,
            [&] {
                if (!painted && pick->isVisible() && controller->body() == wl::PickController::Body::Explanations) {
                    painted = true;
                    at = double(t.nsecsElapsed()) / 1e6;
                }
            },
            Qt::DirectConnection);
        // Started before the summons, so the time the desk takes to deliver it is part of the
        // result.
        t.start();
        desk.summon();
        const bool ok = waitAsleep([&] { return painted; }, 5000);
        // The lambda refers to this round's locals, so it must be gone before they are; a frame
        // drawn during hide() would otherwise still reach it.
        QObject::disconnect(connection);
        // A failed round adds no sample, so the printed n can be smaller than `rounds`.
        if (!ok) {
            std::fprintf(stderr, "round %d: no answer painted (body %s)\n", i,
                         qPrintable(wl::test::bodyName(controller->body())));
        } else if (i >= 0) {
            latency.push_back(at);
        }
        hide();
    }
    // The temporary label lives until the end of this statement, long enough for the pointer
    // passed to reportMs.
    reportMs(out, (QByteArray(desk.trigger) + " -> pop-up painted with the word's explanations").constData(), latency);

    // 2. Enter → the edited result typed into the field.
    fe->setting()->storeAndSave(SettingStore::serviceURLKey, service.url(QStringLiteral("/api/v1")));
    QTest::qWait(200);
    const QString edited = kResult + QStringLiteral("!");
    // Counts code points rather than UTF-16 units: 49 from the service plus the "!" make 50.
    const int length = int(edited.toUcs4().size());
    int wrongTotal = 0;
    std::vector<double> cps;
    // Round -1 is a warm-up, left out of both the speeds and the wrong-character total.
    for (int i = -1; i < 20; ++i) {
        select(QStringLiteral("We meet tomorrow at 3 pm in Room 201."));
        QTest::qWait(100);
        desk.summon();
        // The result body alone is not enough: without focus in the result area, the "!" and Enter
        // would go elsewhere. The coarser qWaitFor does no harm here, as the clock is not yet
        // running.
        if (!QTest::qWaitFor(
                [&] {
                    return controller->body() == wl::PickController::Body::Result && pick->activeFocusItem()
                        && pick->activeFocusItem()->objectName() == QLatin1String("pickResultArea");
                },
                5000)) {
            std::fprintf(stderr, "round %d: no result area with the keyboard (body %s)\n", i,
                         qPrintable(wl::test::bodyName(controller->body())));
            hide();
            continue;
        }
        // Typed before the clock starts, so the edit is not timed. `edited` has the "!" last, so
        // the caret must be at the end of the result.
        QTest::keyClick(pick, Qt::Key_Exclam, Qt::ShiftModifier); // the user's own edit
        QElapsedTimer t;
        t.start();
        desk.pressReturn();
        const QByteArray got = field.waitForText(edited.toUtf8(), 20000);
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        const int wrong = editDistance(QString::fromUtf8(got), edited);
        if (i >= 0) {
            wrongTotal += wrong;
            // Wrong characters do not discard the round or lower its speed: 50 characters in 0.25
            // s count as 200 chars/s either way, so read the speed together with the error total.
            cps.push_back(length / seconds);
        }
        if (wrong)
            std::fprintf(stderr, "round %d: typed \"%s\"\n", i, got.constData());
        // Enter itself is expected to close the pop-up, so this waits for that and does not send
        // the hide event.
        if (!QTest::qWaitFor([&] { return !pick->isVisible(); }, 5000))
            std::fprintf(stderr, "round %d: pick window did not hide\n", i);
        field.activate();
    }
    if (!cps.empty()) {
        // Sorting puts the minimum first and the maximum last; with 20 values the median is index
        // 10, the upper of the middle two.
        std::sort(cps.begin(), cps.end());
        out << "Enter -> " << length << " characters typed into " << desk.field << ": n=" << cps.size() << "  median "
            << cps[cps.size() / 2] << " chars/s  min " << cps.front() << "  max " << cps.back()
            << "  wrong characters in all runs: " << wrongTotal << '\n';
    }
}

} // namespace wl::bench
