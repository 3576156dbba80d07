// The event bus between two front ends and the `global` store: delivery to every window,
// never inside the emit call; the tray events; the notice timer; copy; the window operations.
#include "assistant/FrontEnd.h"
#include "assistant/GlobalStore.h"
#include "assistant/SettingStore.h"
#include "support/FakeHostChannel.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace wl;
using wl::test::FakeHostChannel;
using wl::test::FakeHostState;

namespace {

// Both windows of one process: two channels on one bus and one host state.
struct TwoWindows {
    EventBus bus;
    FakeHostState state;
    FakeHostChannel mainHost{QStringLiteral("main"), &bus, &state};
    FakeHostChannel pickHost{QStringLiteral("pick"), &bus, &state};
    FrontEnd main{mainHost};
    FrontEnd pick{pickHost};
};

QStringList emitted(const FakeHostChannel &host)
{
    QStringList out;
    for (const auto &c : host.calls)
        if (c.name.startsWith(QLatin1String("emit ")))
            out << c.name.mid(5);
    return out;
}

} // namespace

class TestGlobalStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eventsReachEveryFrontEndLaterIncludingTheSender_data()
    {
        QTest::addColumn<QString>("from");
        QTest::newRow("from the launcher") << "main";
        QTest::newRow("from the pick window") << "pick";
    }

    void eventsReachEveryFrontEndLaterIncludingTheSender()
    {
        QFETCH(QString, from);
        TwoWindows w;
        QSignalSpy toMain(&w.mainHost, &HostChannel::eventReceived);
        QSignalSpy toPick(&w.pickHost, &HostChannel::eventReceived);
        FakeHostChannel &sender = from == QLatin1String("main") ? w.mainHost : w.pickHost;

        sender.emitEvent(QStringLiteral("global_input"), QStringLiteral("hello"));
        sender.emitEvent(QStringLiteral("global_query"));
        QCOMPARE(toMain.size(), 0); // never inside the emit call
        QCOMPARE(toPick.size(), 0);

        QTRY_COMPARE(toMain.size(), 2);
        QTRY_COMPARE(toPick.size(), 2);
        for (QSignalSpy *spy : {&toMain, &toPick}) {
            QCOMPARE(spy->at(0).at(0).toString(), QStringLiteral("global_input"));
            QCOMPARE(spy->at(0).at(1).value<QJsonValue>().toString(), QStringLiteral("hello"));
            QCOMPARE(spy->at(1).at(0).toString(), QStringLiteral("global_query"));
            QVERIFY(spy->at(1).at(1).value<QJsonValue>().isUndefined()); // no payload given
        }
    }

    void refreshFlipsInBothFrontEnds()
    {
        TwoWindows w;
        w.pickHost.emitEvent(QStringLiteral("global_refresh"));
        QCOMPARE(w.main.global()->refresh(), false);
        QTRY_COMPARE(w.main.global()->refresh(), true);
        QCOMPARE(w.pick.global()->refresh(), true);
        w.mainHost.emitEvent(QStringLiteral("global_refresh"));
        QTRY_COMPARE(w.pick.global()->refresh(), false);
        QCOMPARE(w.main.global()->refresh(), false);
    }

    // Only the launcher's front end answers the tray; the pick window's stays silent, so the
    // launcher never gets a hide from one window and a show from the other.
    void trayEvents_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("launcherVisible");
        QTest::addColumn<QStringList>("mainEmits");
        QTest::addColumn<QString>("nav");
        QTest::newRow("toggle while hidden shows")
            << "toggle_window" << false << QStringList{"global_show"} << "translation";
        QTest::newRow("toggle while shown hides")
            << "toggle_window" << true << QStringList{"global_hide"} << "translation";
        QTest::newRow("open settings while hidden")
            << "open_setting" << false << QStringList{"global_show", "global_refresh"} << "setting";
        QTest::newRow("open settings while shown")
            << "open_setting" << true << QStringList{"global_show", "global_refresh"} << "setting";
    }

    void trayEvents()
    {
        QFETCH(QString, event);
        QFETCH(bool, launcherVisible);
        QFETCH(QStringList, mainEmits);
        QFETCH(QString, nav);
        TwoWindows w;
        w.mainHost.setVisible(launcherVisible);
        w.bus.post(event); // as the host's tray handler does
        QTRY_COMPARE(emitted(w.mainHost), mainEmits);
        QCOMPARE(w.main.global()->nav(), nav);
        QTest::qWait(20);
        QCOMPARE(emitted(w.mainHost), mainEmits);
        QCOMPARE(emitted(w.pickHost), QStringList());
        QCOMPARE(w.pick.global()->nav(), QStringLiteral("translation"));
    }

    // Each notice restarts the hide timer. Checked on the timer's own clock, with a long
    // interval, so a loaded machine cannot make the first timer fire early or the test late.
    void secondNoticeRestartsTheTimer()
    {
        FakeHostChannel host;
        SettingStore settings(host);
        GlobalStore g(host, settings);
        QCOMPARE(g.noticeRemaining(), std::chrono::milliseconds(-1));
        g.setNoticeInterval(std::chrono::minutes(10));
        QSignalSpy changes(&g, &GlobalStore::notificationUpdated);
        g.notify(true, QStringLiteral("first"));
        QCOMPARE(g.notification().value(QStringLiteral("show")).toBool(), true);
        QCOMPARE(g.notification().value(QStringLiteral("text")).toString(), QStringLiteral("first"));
        // Let the first notice's clock run a while (however long the machine takes).
        QTRY_VERIFY(g.noticeRemaining() <= std::chrono::minutes(10) - std::chrono::milliseconds(50));
        QElapsedTimer sinceSecond;
        sinceSecond.start();
        g.notify(true, QStringLiteral("second"));
        QCOMPARE(g.notificationText(), QStringLiteral("second"));
        // A full interval counted from the second notice (1 ms for the timer's rounding).
        QVERIFY(g.noticeRemaining() >= std::chrono::minutes(10) - std::chrono::milliseconds(sinceSecond.elapsed() + 1));
        QVERIFY(g.notificationShown());

        // The timer hides the notice and keeps its text.
        g.setNoticeInterval(std::chrono::milliseconds(10));
        g.notify(true, QStringLiteral("second"));
        QTRY_VERIFY(!g.notificationShown());
        QCOMPARE(g.notificationText(), QStringLiteral("second"));
        QCOMPARE(changes.size(), 3); // shown, text replaced, hidden
        QCOMPARE(g.noticeRemaining(), std::chrono::milliseconds(-1));
    }

    void defaultNoticeInterval()
    {
        FakeHostChannel host;
        SettingStore settings(host);
        GlobalStore g(host, settings);
        g.notify(true, QStringLiteral("x"));
        QVERIFY(g.noticeRemaining() > std::chrono::milliseconds(0));
        QVERIFY(g.noticeRemaining() <= std::chrono::milliseconds(GlobalStore::noticeMs));
    }

    void copy_data()
    {
        QTest::addColumn<bool>("selectless");
        QTest::addColumn<bool>("hideAfter");
        QTest::addColumn<QString>("copyableAfter");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("copyable word") << false << false << "word" << QStringList{};
        QTest::newRow("selectless keeps marker") << true << false << "before" << QStringList{};
        QTest::newRow("double-click hides both windows")
            << true << true << "before" << QStringList{"global_hide", "global_pick_hide"};
    }

    void copy()
    {
        QFETCH(bool, selectless);
        QFETCH(bool, hideAfter);
        QFETCH(QString, copyableAfter);
        QFETCH(QStringList, events);
        FakeHostChannel host;
        SettingStore settings(host);
        GlobalStore g(host, settings);
        g.setCopyable(QStringLiteral("before"));
        QVERIFY(QCoro::waitFor(g.copy(QStringLiteral("word"), selectless, hideAfter)).has_value());
        QCOMPARE(host.state().clipboard, QStringLiteral("word"));
        QCOMPARE(g.copyable(), copyableAfter);
        QCOMPARE(emitted(host), events);
        QVERIFY(g.notificationShown());
        QCOMPARE(g.notificationText(), QStringLiteral("已复制"));
    }

    void failedClipboardWriteShowsNoNotice()
    {
        FakeHostChannel host;
        host.fail(QStringLiteral("clipboard"), QStringLiteral("no clipboard"));
        SettingStore settings(host);
        GlobalStore g(host, settings);
        const Result<void> r = QCoro::waitFor(g.copy(QStringLiteral("word"), false, true));
        QVERIFY(!r.has_value());
        QVERIFY(!g.notificationShown());
        QVERIFY(g.copyable().isNull());
        QCOMPARE(emitted(host), QStringList());
    }

    void windowOperations_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("calls");
        // clang-format off
        QTest::newRow("showWindow") << "showWindow" << "" << QStringList{"show_spotlight_main", "emit global_refresh"};
        QTest::newRow("showWindow fails: no refresh") << "showWindow" << "show_spotlight_main" << QStringList{"show_spotlight_main"};
        QTest::newRow("hideWindow") << "hideWindow" << "" << QStringList{"hide_spotlight_main"};
        QTest::newRow("showPickWindow") << "showPickWindow" << "" << QStringList{"set_pick_pos", "show_spotlight_pick", "set_pick_pos", "emit global_refresh"};
        QTest::newRow("showPickWindow stops at failing show") << "showPickWindow" << "show_spotlight_pick" << QStringList{"set_pick_pos", "show_spotlight_pick"};
        QTest::newRow("focusPickWindow") << "focusPickWindow" << "" << QStringList{"focus_spotlight_pick"};
        QTest::newRow("blurPickWindow") << "blurPickWindow" << "" << QStringList{"blur_spotlight_pick"};
        QTest::newRow("hidePickWindow") << "hidePickWindow" << "" << QStringList{"hide_spotlight_pick"};
        QTest::newRow("exit") << "exit" << "" << QStringList{"app_exit"};
        // clang-format on
    }

    void windowOperations()
    {
        QFETCH(QString, op);
        QFETCH(QString, failing);
        QFETCH(QStringList, calls);
        FakeHostChannel host;
        if (!failing.isEmpty())
            host.fail(failing, QStringLiteral("refused"));
        SettingStore settings(host);
        GlobalStore g(host, settings);
        const QHash<QString, std::function<QCoro::Task<Result<void>>()>> ops{
            {QStringLiteral("showWindow"), [&] { return g.showWindow(); }},
            {QStringLiteral("hideWindow"), [&] { return g.hideWindow(); }},
            {QStringLiteral("showPickWindow"), [&] { return g.showPickWindow(); }},
            {QStringLiteral("focusPickWindow"), [&] { return g.focusPickWindow(); }},
            {QStringLiteral("blurPickWindow"), [&] { return g.blurPickWindow(); }},
            {QStringLiteral("hidePickWindow"), [&] { return g.hidePickWindow(); }},
            {QStringLiteral("exit"), [&] { return g.exit(); }},
        };
        const Result<void> r = QCoro::waitFor(ops.value(op)());
        QCOMPARE(r.has_value(), failing.isEmpty());
        QCOMPARE(host.callNames(), calls);
        for (const auto &c : host.calls)
            if (!c.name.startsWith(QLatin1String("emit ")))
                QVERIFY(c.args.isEmpty()); // window commands take no arguments
    }

    void sketchStyleFollowsTheSettings()
    {
        FakeHostChannel host;
        SettingStore settings(host);
        GlobalStore g(host, settings);
        QSignalSpy spy(&g, &GlobalStore::sketchStyleUpdated);
        settings.setSketchStyle(true);
        QCOMPARE(g.sketchStyle(), true);
        QCOMPARE(spy.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestGlobalStore)
#include "tst_globalstore.moc"
