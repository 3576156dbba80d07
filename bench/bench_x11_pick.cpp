// The pick pop-up on a real X server, with the whole application in this process and a Qt
// text field in another process holding the selection (run under tests/support/with-x11.sh):
//   tests/support/with-x11.sh build/bench/bench_x11_pick [ROUNDS]
// 1. Shortcut press (Ctrl+Alt+C, the default, through XTEST) → the first frame of the pop-up
//    that shows the explanations of the selected English word from the built-in dictionary. ROUNDS
//    rounds (default 40) over a list of words; min / median / p95 / max in milliseconds.
// 2. Enter → a 50-character mixed Chinese/English result (edited in the pop-up) fully typed
//    into the field: characters per second and wrong characters (edit distance), 20 rounds.
//    The result comes from a loopback lookup service set as the user's service.
#include "app/Application.h"
#include "assistant/FrontEnd.h"
#include "assistant/SettingShortcuts.h"
#include "support/LoopbackHttpServer.h"
#include "support/PickRounds.h"
#include "support/ReceiverProcess.h"
#include "support/TempHome.h"
#include "support/XTestKeys.h"

#include <QApplication>
#include <QTest>
#include <QTextStream>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>

using namespace wl;
using namespace wl::bench;
using namespace wl::test;

namespace {

constexpr xcb_keysym_t kControl = 0xffe3, kAlt = 0xffe9, kReturn = 0xff0d, kC = 0x63;

} // namespace

int main(int argc, char **argv)
{
    QApplication qapp(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    QTextStream out(stdout);
    TempHome home;
    LoopbackHttpServer service(&pickResultReply);

    Application app;
    if (!app.start()) {
        std::fprintf(stderr, "the application did not start\n");
        return 1;
    }
    if (!QTest::qWaitFor(
            [&] {
                return !app.frontEnd(QStringLiteral("main"))
                            ->shortcuts()
                            ->registered(SettingShortcuts::PickTranslate)
                            .isEmpty();
            },
            20000)) {
        std::fprintf(stderr, "the pick shortcut was not registered\n");
        return 1;
    }
    ReceiverProcess field(ReceiverProcess::Kind::QtTextField);
    if (!field.start()) {
        std::fprintf(stderr, "the receiver did not start\n");
        return 1;
    }
    XTestKeys keys;
    PickDesk desk;
    desk.trigger = "shortcut press";
    desk.field = "a Qt text field";
    desk.offerSelection = [&](const QString &) {
        for (int i = 0; i < 20 && field.request(QStringLiteral("primary")) != QLatin1String("ok"); ++i)
            QTest::qWait(20);
        field.activate();
    };
    desk.summon = [&] { keys.chord({kControl, kAlt}, kC); };
    desk.pressReturn = [&] { keys.chord({}, kReturn); };
    runPickRounds(app, service, field, rounds, desk, out);
    return 0;
}
