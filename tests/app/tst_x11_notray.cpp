// Start-up on a desktop without a tray host (this test runs with WORDLARK_NO_TRAY, so the
// X server has no tray): the app still starts and says so once on standard error, its
// shortcut opens the launcher, and the settings page is reachable from the command line.
#include "app/RemoteControl.h"
#include "support/TempHome.h"
#include "support/X11Checks.h"
#include "support/X11Probe.h"

#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>

using namespace wl;
using wl::test::X11Probe;

namespace {

bool launcherShown(qint64 pid)
{
    for (const auto &w : X11Probe().findByTitle(QStringLiteral("translator-app"), pid))
        if (w.mapped)
            return true;
    return false;
}

int cli(const QString &command)
{
    QProcess p;
    p.start(QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark-cli"), {command});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

class TestX11NoTray : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsWithOneWarning()
    {
        QVERIFY2(!QSystemTrayIcon::isSystemTrayAvailable(), "this test must run without a tray (WORDLARK_NO_TRAY)");
        wl::test::TempHome home;
        QProcess app;
        app.setProgram(QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark"));
        app.start();
        QVERIFY(app.waitForStarted());
        QVERIFY(QTest::qWaitFor([] { return remoteInstanceRunning(); }, 30000));

        // The launcher shortcut works (it is registered a moment after start-up).
        QVERIFY(QTest::qWaitFor(
            [&] {
                wl::test::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
                return QTest::qWaitFor([&] { return launcherShown(app.processId()); }, 1000);
            },
            20000));
        // Pressed again, it hides it.
        QVERIFY(wl::test::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")}));
        QTRY_VERIFY(!launcherShown(app.processId()));
        // The settings page opens without a tray menu.
        QCOMPARE(cli(QStringLiteral("settings")), 0);
        QTRY_VERIFY(launcherShown(app.processId()));

        QCOMPARE(app.state(), QProcess::Running);
        QCOMPARE(cli(QStringLiteral("quit")), 0);
        QVERIFY(app.waitForFinished(15000));
        QCOMPARE(app.exitCode(), 0);

        const QStringList lines =
            QString::fromUtf8(app.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QStringList trayLines = lines.filter(QStringLiteral("tray"), Qt::CaseInsensitive);
        QVERIFY2(trayLines.size() == 1, qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(trayLines.first().contains(QStringLiteral("no system tray found")));
    }
};

QTEST_MAIN(TestX11NoTray)
#include "tst_x11_notray.moc"
