// One instance per session, with real processes on a real X server and the test's private
// session bus: a second start shows the first one's launcher and ends with status 0;
// `wordlark-cli quit` ends the instance normally, after which the command line reports that
// none runs; a Wayland session gets its notice on the first start only.
#include "app/RemoteControl.h"
#include "app/WaylandSession.h"
#include "support/TempHome.h"
#include "support/X11Probe.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using namespace wl;
using wl::test::X11Probe;

namespace {

const QString appPath = QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark");
const QString cliPath = QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark-cli");

bool shownWindow(const QString &title, qint64 pid)
{
    X11Probe probe;
    for (const auto &w : probe.findByTitle(title, pid))
        if (w.mapped)
            return true;
    return false;
}

bool anyWindow(const QString &title, qint64 pid)
{
    return !X11Probe().findByTitle(title, pid).isEmpty();
}

struct CliRun {
    int exitCode = -1;
    QString err;
};

CliRun cli(const QString &command)
{
    QProcess p;
    p.start(cliPath, {command});
    if (!p.waitForFinished(30000))
        return {-1, QStringLiteral("wordlark-cli did not finish")};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

// Starts the app and waits until it answers on the bus.
bool startApp(QProcess &app, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    app.setProgram(appPath);
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    app.start();
    return app.waitForStarted() && QTest::qWaitFor([] { return remoteInstanceRunning(); }, 30000);
}

bool quitApp(QProcess &app)
{
    const CliRun run = cli(QStringLiteral("quit"));
    return run.exitCode == 0 && app.waitForFinished(15000) && app.exitStatus() == QProcess::NormalExit
        && app.exitCode() == 0;
}

QString settingsFile(const wl::test::TempHome &home)
{
    return home.configDir() + QStringLiteral("/com.vintral.translator/.settings");
}

} // namespace

class TestX11SingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY2(!remoteInstanceRunning(), "an instance is already running on the test bus"); }

    void secondStartShowsTheLauncherOfTheFirst()
    {
        wl::test::TempHome home;
        QProcess first;
        QVERIFY(startApp(first));
        QVERIFY(!shownWindow(QStringLiteral("translator-app"), first.processId()));

        QProcess second;
        second.setProgram(appPath);
        second.start();
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(QString::fromUtf8(second.readAllStandardError()).contains(QStringLiteral("already running")),
                 "the second start says why it leaves");
        QTRY_VERIFY_WITH_TIMEOUT(shownWindow(QStringLiteral("translator-app"), first.processId()), 10000);
        // The first still runs, the only instance.
        QCOMPARE(first.state(), QProcess::Running);

        // A third start while the launcher is already up keeps it up.
        QProcess third;
        third.setProgram(appPath);
        third.start();
        QVERIFY(third.waitForFinished(30000));
        QCOMPARE(third.exitCode(), 0);
        QVERIFY(shownWindow(QStringLiteral("translator-app"), first.processId()));
        QVERIFY(quitApp(first));
    }

    // Quit ends the instance through the normal path (status 0); afterwards the command line
    // finds no instance and says so with its own exit status.
    void quitThenNoInstance()
    {
        wl::test::TempHome home;
        QProcess app;
        QVERIFY(startApp(app));
        QVERIFY(quitApp(app));
        QTRY_VERIFY(!remoteInstanceRunning());

        for (const char *command : {"toggle", "pick-translate", "pick-polish", "settings", "quit"}) {
            const CliRun run = cli(QString::fromLatin1(command));
            QCOMPARE(run.exitCode, 3);
            QVERIFY2(run.err.contains(QStringLiteral("not running")), qPrintable(run.err));
        }
    }

    // In a Wayland session the first start shows the notice and records it; the next does not.
    void waylandNoticeOnFirstStartOnly()
    {
        wl::test::TempHome home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY")); // the app still runs on this X server

        QProcess first;
        QVERIFY(startApp(first, env));
        QTRY_VERIFY_WITH_TIMEOUT(shownWindow(WaylandSession::noticeTitle(), first.processId()), 15000);
        QFile file(settingsFile(home));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(file.readAll()).object().value(WaylandSession::noticeShownKey()),
                 QJsonValue(true));
        QVERIFY(quitApp(first));

        QProcess second;
        QVERIFY(startApp(second, env));
        // A call answered by its event loop: whatever start-up shows exists by now.
        QCOMPARE(cli(QStringLiteral("show")).exitCode, 0);
        QTRY_VERIFY_WITH_TIMEOUT(shownWindow(QStringLiteral("translator-app"), second.processId()), 10000);
        QVERIFY(!anyWindow(WaylandSession::noticeTitle(), second.processId()));
        QVERIFY(quitApp(second));
    }
};

QTEST_MAIN(TestX11SingleInstance)
#include "tst_x11_single_instance.moc"
