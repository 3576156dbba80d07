// Two windows' channels over one real host, headless, under a temporary HOME: the settings
// written by one front end are read by the other through the host's store and file, events
// reach both windows, launch at login and bad store paths answer through the channel.
#include "app/AppConfig.h"
#include "assistant/FrontEnd.h"
#include "bridge/KeyValueStore.h"
#include "host/Host.h"
#include "host/LocalHostChannel.h"
#include "support/TempHome.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

using namespace wl;
using wl::test::TempHome;

namespace {

// Reads the file on disk directly, past the host and its store. A file that is missing or is not a
// JSON object gives an empty object, which the tests take to mean that nothing has been saved.
QJsonObject settingsFile(const TempHome &home)
{
    QFile f(home.configDir() + QStringLiteral("/com.vintral.translator/.settings"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

} // namespace

// The order of the locals matters in these tests. The temporary home comes first so that the host
// starts inside it, and channels and front ends follow the host they use. Destruction runs the
// other way round, so nothing outlives what it refers to.
class TestLocalHostChannel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void settingsWrittenInOneWindowAreReadInTheOther()
    {
        TempHome home;
        Host host(Host::Mode::Headless, appConfig().hostIdentity());
        LocalHostChannel mainHost(host, QStringLiteral("main"));
        LocalHostChannel pickHost(host, QStringLiteral("pick"));
        FrontEnd main(mainHost);
        FrontEnd pick(pickHost);

        // waitFor runs an event loop until the task is done, so the test can stay an ordinary
        // function.
        QVERIFY(QCoro::waitFor(main.setting()->load()).has_value());
        // Nothing has been saved in the new home, so this is the default tone.
        QCOMPARE(main.setting()->toneStyle(), QStringLiteral("concise"));
        QVERIFY(QCoro::waitFor(main.setting()->switchToneStyle(QStringLiteral("friendly"))).has_value());
        // The user name is not ASCII, to check that the address comes back as typed and not
        // percent-encoded.
        QVERIFY(QCoro::waitFor(main.setting()->saveProxyURL(QString::fromUtf8("http://用户:pw@127.0.0.1:8080")))
                    .has_value());
        // Each front end holds its own copy of the settings, and a change made in the other window
        // does not reach it until it loads again.
        QCOMPARE(pick.setting()->toneStyle(), QStringLiteral("concise")); // until its next load
        QVERIFY(QCoro::waitFor(pick.setting()->load()).has_value());
        QCOMPARE(pick.setting()->toneStyle(), QStringLiteral("friendly"));
        QCOMPARE(pick.setting()->proxyURL(), QString::fromUtf8("http://用户:pw@127.0.0.1:8080"));
        // Switching the tone also saved it, with no separate save call from the test.
        QCOMPARE(settingsFile(home).value(QStringLiteral("setting.tone_style")).toString(), QStringLiteral("friendly"));
    }

    void valueSetButNotSavedGoesOutAtTheNormalEnd()
    {
        TempHome home;
        Host host(Host::Mode::Headless, appConfig().hostIdentity());
        LocalHostChannel channel(host, QStringLiteral("main"));
        QVERIFY(QCoro::waitFor(channel.storeSet(QStringLiteral(".settings"), QStringLiteral("k"), 7)).has_value());
        // storeSet changed only the store in memory. The file gets the value when saveOpenStores
        // runs, so the two checks around that call show which step writes.
        QVERIFY(settingsFile(home).isEmpty());
        host.saveOpenStores();
        QCOMPARE(settingsFile(home).value(QStringLiteral("k")).toInt(), 7);
    }

    void badStorePathIsRefusedThroughTheChannel()
    {
        TempHome home;
        Host host(Host::Mode::Headless, appConfig().hostIdentity());
        LocalHostChannel channel(host, QStringLiteral("main"));
        // The path climbs out of the settings folder. It must come back as an error result from
        // the same call that would otherwise save.
        const Result<void> r = QCoro::waitFor(channel.storeSave(QStringLiteral("../../etc/x")));
        QVERIFY(!r.has_value());
        QVERIFY(r.error().startsWith(QStringLiteral("invalid store path")));
    }

    void eventsReachBothWindowsFromFrontEndsAndHost()
    {
        TempHome home;
        Host host(Host::Mode::Headless, appConfig().hostIdentity());
        LocalHostChannel mainHost(host, QStringLiteral("main"));
        LocalHostChannel pickHost(host, QStringLiteral("pick"));
        // The spies must exist before anything is sent, as they record only what arrives after
        // they are connected.
        QSignalSpy toMain(&mainHost, &HostChannel::eventReceived);
        QSignalSpy toPick(&pickHost, &HostChannel::eventReceived);
        pickHost.emitEvent(QStringLiteral("global_pick_hide"));
        host.bus().post(QStringLiteral("toggle_window"), QStringLiteral(""));
        // Delivery is queued: neither call has reached a window yet, and the events arrive once
        // QTRY_COMPARE runs the event loop.
        QCOMPARE(toMain.size() + toPick.size(), 0);
        QTRY_COMPARE(toMain.size(), 2);
        // The window that sent the first event receives it as well, which makes two for each.
        QTRY_COMPARE(toPick.size(), 2);
        // The first index picks the event in order of arrival, the second its argument, where 0 is
        // the name and 1 the value. The event sent first must arrive first.
        QCOMPARE(toMain.at(0).at(0).toString(), QStringLiteral("global_pick_hide"));
        QCOMPARE(toPick.at(1).at(0).toString(), QStringLiteral("toggle_window"));
        QCOMPARE(toPick.at(1).at(1).value<QJsonValue>().toString(), QStringLiteral(""));
    }

    void launchAtLoginThroughTheChannel()
    {
        TempHome home;
        Host host(Host::Mode::Headless, appConfig().hostIdentity());
        LocalHostChannel channel(host, QStringLiteral("main"));
        FrontEnd fe(channel);
        QVERIFY(QCoro::waitFor(fe.setting()->load()).has_value());
        QCOMPARE(fe.setting()->autoLaunch(), false);
        QVERIFY(QCoro::waitFor(fe.setting()->switchAutoLaunch(true)).has_value());
        // The autostart folder is where a desktop session looks for programs to start at login, so
        // the existence of this file is what switches the feature on.
        const QString entry = home.configDir() + QStringLiteral("/autostart/Wordlark.desktop");
        QFile f(entry);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The entry starts this very executable, by its absolute path.
        QVERIFY(f.readAll().contains(QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath().toUtf8()));
        // Loads again so that the state is read back through the channel and is not just what the
        // switch left in this front end.
        QVERIFY(QCoro::waitFor(fe.setting()->load()).has_value());
        QCOMPARE(fe.setting()->autoLaunch(), true);
        QVERIFY(QCoro::waitFor(fe.setting()->switchAutoLaunch(false)).has_value());
        QVERIFY(!QFileInfo::exists(entry));
    }

    void headlessWindowOperationsDoNothing()
    {
        TempHome home;
        Host host(Host::Mode::Headless, appConfig().hostIdentity());
        LocalHostChannel channel(host, QStringLiteral("main"));
        QVERIFY(!channel.windowVisible());
        QVERIFY(!channel.isWindowVisible(QStringLiteral("pick")));
        // There is no window to resize, so the size asked for is dropped and windowSize() stays at
        // the default QSizeF, which is not a valid size.
        channel.setWindowSize(QSizeF(550, 300));
        QCOMPARE(channel.windowSize(), QSizeF());
        QVERIFY(!channel.writeClipboard(QStringLiteral("x")).has_value()); // no clipboard in a console process
        // An unknown command fails with the same text here as when the registry is called
        // directly.
        const Result<QJsonValue> r = QCoro::waitFor(channel.invoke(QStringLiteral("Copy"), {}));
        QVERIFY(!r.has_value());
        QCOMPARE(r.error(), QStringLiteral("command Copy not found"));
    }

    // The console log carries what the user typed and what came back: a desktop session keeps
    // standard error in a file, so the lines show only when the debug category is switched on.
    void consoleLogIsOffUnlessItsDebugCategoryIsOn_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<bool>("shown");
        QTest::newRow("default") << "" << false;
        // The line is logged at debug level, so a rule that opens the info level everywhere must
        // not reveal it.
        QTest::newRow("info switched on") << "*.info=true" << false;
        QTest::newRow("its debug category on") << "wordlark.console.debug=true" << true;
    }

    void consoleLogIsOffUnlessItsDebugCategoryIsOn()
    {
        QFETCH(QString, rules);
        QFETCH(bool, shown);
        // Static because the message handler is a plain function pointer, so its lambda can
        // capture nothing. The rows share the list, hence the clear().
        static QStringList seen;
        seen.clear();
        QLoggingCategory::setFilterRules(rules);
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) { seen << message; });
        TempHome home;
        Host host(Host::Mode::Headless, appConfig().hostIdentity());
        LocalHostChannel channel(host, QStringLiteral("main"));
        channel.log(QStringLiteral("[API] REQUEST secret-typed-text"));
        // The handler and the rules are put back before the comparison. A failed QCOMPARE returns
        // at once and would otherwise leave both changed for the tests that follow.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        // Filtered by the typed text, because the host may log lines of its own. When shown, it
        // must appear exactly once.
        QCOMPARE(seen.filter(QStringLiteral("secret-typed-text")).size(), shown ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TestLocalHostChannel)
#include "tst_localhostchannel.moc"
