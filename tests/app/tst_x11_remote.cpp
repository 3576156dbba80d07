// The running app's actions on the session bus, reached through wordlark-cli as a desktop
// keyboard binding would run it: the app in this process (so the test sees its bus and
// windows), the command line as a real child process on the test's private session bus.
#include "app/Application.h"
#include "app/RemoteControl.h"
#include "app/WindowShell.h"
#include "assistant/FrontEnd.h"
#include "host/Host.h"
#include "support/ReceiverProcess.h"
#include "support/TempHome.h"
#include "support/X11Checks.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QJsonObject>
#include <QProcess>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace wl;
using namespace wl::test;

namespace {

struct CliRun {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

} // namespace

class TestX11Remote : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempHome> home;
    std::unique_ptr<Application> app;
    QList<std::pair<QString, QJsonValue>> delivered;

    QQuickWindow *launcher() const { return app->shell().window(QStringLiteral("main")); }
    QQuickWindow *pick() const { return app->shell().window(QStringLiteral("pick")); }

    // Runs wordlark-cli while this process's event loop keeps answering the bus.
    static CliRun cli(const QStringList &args,
                      const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        QProcess p;
        p.setProcessEnvironment(env);
        QSignalSpy done(&p, &QProcess::finished);
        p.start(QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark-cli"), args);
        CliRun run;
        run.finished = p.waitForStarted() && done.wait(30000);
        run.exitCode = p.exitCode();
        run.out = QString::fromUtf8(p.readAllStandardOutput());
        run.err = QString::fromUtf8(p.readAllStandardError());
        return run;
    }

    // Whether any event that shows something went over the bus.
    bool anythingShown() const
    {
        for (const auto &[n, p] : delivered)
            if (n == QLatin1String("global_show") || n == QLatin1String("global_pick_show")
                || n == QLatin1String("open_setting"))
                return true;
        return false;
    }

    bool deliveredEvent(const QString &name, const QJsonValue &payload) const
    {
        for (const auto &[n, p] : delivered)
            if (n == name && p == payload)
                return true;
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "the test needs a session bus (with-x11.sh starts one)");
        home = std::make_unique<TempHome>();
        app = std::make_unique<Application>();
        QVERIFY(app->start());
        QString why;
        QCOMPARE(app->claimRemoteControl(&why), RemoteControl::Claim::Owned);
        QVERIFY(remoteInstanceRunning());
        // The name is the application identifier.
        QVERIFY(
            QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("com.vintral.translator")));
        connect(&app->host().bus(), &EventBus::delivered, this, [this](const QString &name, const QJsonValue &payload) {
            delivered.append({name, payload});
        });
        // Shortcuts are registered once the launcher's settings are loaded.
        QTRY_VERIFY(
            !app->frontEnd(QStringLiteral("main"))->shortcuts()->registered(SettingShortcuts::PickPolish).isEmpty());
    }

    void init()
    {
        app->host().bus().post(QStringLiteral("global_hide"));
        app->host().bus().post(QStringLiteral("global_pick_hide"));
        QTRY_VERIFY(!viewable(launcher()));
        QTRY_VERIFY(!viewable(pick()));
        delivered.clear();
    }

    // Each command does what its shortcut or tray item does: the same events on the bus.
    void commandRunsTheAction_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonValue>("payload");
        const QJsonValue none(QJsonValue::Undefined);
        // clang-format off
        QTest::newRow("toggle") << "toggle" << "global_show" << none;
        QTest::newRow("show") << "show" << "global_show" << none;
        QTest::newRow("pick-translate") << "pick-translate" << "global_pick_show" << none;
        QTest::newRow("pick-polish") << "pick-polish" << "global_pick_show"
                                     << QJsonValue(QJsonObject{{QStringLiteral("action"), QStringLiteral("polish")}});
        QTest::newRow("settings") << "settings" << "open_setting" << QJsonValue(QStringLiteral(""));
        // clang-format on
    }
    void commandRunsTheAction()
    {
        QFETCH(QString, command);
        QFETCH(QString, event);
        QFETCH(QJsonValue, payload);
        const CliRun run = cli({command});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString());
        QTRY_VERIFY(deliveredEvent(event, payload));
        QTRY_VERIFY(viewable(event == QLatin1String("global_pick_show") ? pick() : launcher()));
        if (command == QLatin1String("settings"))
            QCOMPARE(app->frontEnd(QStringLiteral("main"))->global()->nav(), QStringLiteral("setting"));
    }

    // Show on a launcher that is shown but lost the keyboard to another window gives it the
    // keyboard again.
    void showGivesAShownLauncherTheKeyboard()
    {
        QCOMPARE(cli({QStringLiteral("show")}).exitCode, 0);
        QTRY_VERIFY(viewable(launcher()));
        QTRY_VERIFY(focusIn(launcher()));
        ReceiverProcess other(ReceiverProcess::Kind::PlainXlib);
        QVERIFY(other.start());
        QVERIFY(other.activate());
        QTRY_VERIFY(!focusIn(launcher()));
        if (!viewable(launcher()))
            QSKIP("the launcher hid when it lost the keyboard");
        QCOMPARE(cli({QStringLiteral("show")}).exitCode, 0);
        QTRY_VERIFY(focusIn(launcher()));
        QVERIFY(viewable(launcher()));
    }

    // Toggle hides a shown launcher, as the shortcut does; Show leaves it shown.
    void toggleHidesWhatIsShown()
    {
        QCOMPARE(cli({QStringLiteral("toggle")}).exitCode, 0);
        QTRY_VERIFY(viewable(launcher()));
        delivered.clear();
        QCOMPARE(cli({QStringLiteral("show")}).exitCode, 0);
        QTRY_VERIFY(deliveredEvent(QStringLiteral("global_show"), QJsonValue(QJsonValue::Undefined)));
        QVERIFY(viewable(launcher()));
        QCOMPARE(cli({QStringLiteral("toggle")}).exitCode, 0);
        QTRY_VERIFY(!viewable(launcher()));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("extra argument") << QStringList{QStringLiteral("toggle"), QStringLiteral("now")};
        QTest::newRow("unknown action") << QStringList{QStringLiteral("frobnicate")};
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        const CliRun run = cli(args);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(QStringLiteral("usage")), qPrintable(run.err));
        QTest::qWait(200); // a wrongly sent call would be answered by now
        QVERIFY(!anythingShown());
    }

    // Without a session bus the command says so and exits with the not-running status.
    void noSessionBus()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + home->path() + QStringLiteral("/no-bus"));
        const CliRun run = cli({QStringLiteral("toggle")}, env);
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 3);
        QVERIFY2(run.err.contains(QStringLiteral("no session bus")), qPrintable(run.err));
        QTest::qWait(200); // a wrongly sent call would be answered by now
        QVERIFY(!anythingShown());
    }
};

QTEST_MAIN(TestX11Remote)
#include "tst_x11_remote.moc"
