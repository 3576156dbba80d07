// Start-up on a real X server: the wordlark process creates both windows hidden with the
// configured geometry and flags, maps nothing and idles; each window, once shown, renders the
// root view its address mounts.
#include "app/AppConfig.h"
#include "app/Application.h"
#include "app/WindowShell.h"
#include "assistant/FrontEnd.h"
#include "support/FakeHostChannel.h"
#include "support/TempHome.h"
#include "support/X11Probe.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using wl::test::X11Probe;

namespace {

// utime + stime of a process, in clock ticks.
qint64 cpuTicks(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = f.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // After the command name: state is field 3, utime 14, stime 15 (1-based in proc(5)).
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

// Times any thread of a process went to sleep waiting (voluntary context switches, summed
// over /proc/PID/task/*): an idle event loop sleeps until something happens, a polling timer
// or a spinning thread wakes again and again. Load delays wake-ups but does not add any.
qint64 wakeups(qint64 pid)
{
    qint64 total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (ids.isEmpty())
        return -1;
    for (const QString &id : ids) {
        QFile f(tasks.filePath(id + QStringLiteral("/status")));
        if (!f.open(QIODevice::ReadOnly))
            continue; // the thread ended meanwhile
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return total;
}

QQuickItem *findByObjectName(QQuickItem *item, const QString &name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *hit = findByObjectName(child, name))
            return hit;
    return nullptr;
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void processCreatesHiddenWindowsAndIdles()
    {
        wl::test::TempHome home;
        QProcess app;
        app.setProgram(QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark"));
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start();
        QVERIFY(app.waitForStarted());

        X11Probe probe;
        QVERIFY(probe.connected());
        const wl::AppConfig &config = wl::appConfig();
        QList<X11Probe::Window> main, pick;
        QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            main = probe.findByTitle(config.window("main")->title, app.processId());
            pick = probe.findByTitle(config.window("pick")->title, app.processId());
            if (!main.isEmpty() && !pick.isEmpty())
                break;
            QTest::qWait(50);
        }
        QCOMPARE(main.size(), 1);
        QCOMPARE(pick.size(), 1);

        struct Expect {
            X11Probe::Window w;
            QSize size;
        };
        for (const Expect &e : {Expect{main.first(), QSize(620, 550)}, Expect{pick.first(), QSize(400, 150)}}) {
            QVERIFY2(!e.w.mapped, qPrintable(e.w.title));
            QCOMPARE(e.w.geometry.size(), e.size);
            QVERIFY2(e.w.hasMotifNoDecorations, qPrintable(e.w.title));
        }

        // Nothing of ours is on screen, and the process does not spin.
        QTest::qWait(500);
        for (const auto &w : probe.mappedWindows())
            QVERIFY2(w.title != config.window("main")->title && w.title != config.window("pick")->title,
                     qPrintable(w.title));
        // Start-up work may run long on a loaded machine: first the process settles (a second
        // in which it uses at most one tick; one that spins never does), then, idle, it
        // wakes only rarely.
        const auto settledSecond = [&app] {
            const qint64 before = cpuTicks(app.processId());
            QTest::qWait(1000);
            return before >= 0 && cpuTicks(app.processId()) - before <= 1;
        };
        QVERIFY2(QTest::qWaitFor(settledSecond, 120000), "the process never became idle");
        const qint64 before = wakeups(app.processId());
        QTest::qWait(2000);
        const qint64 after = wakeups(app.processId());
        QVERIFY(before >= 0 && after >= 0);
        QVERIFY2(after - before <= 20,
                 qPrintable(QStringLiteral("woke %1 times in 2 s while idle").arg(after - before)));
        QCOMPARE(app.state(), QProcess::Running);

        // What is loaded on first use is not loaded yet: libcurl (with its TLS libraries) on
        // the first HTTP request, Qt Quick Controls when a tooltip or the settings page first
        // shows. Either at start costs megabytes of resident memory for every user.
        QFile maps(QStringLiteral("/proc/%1/maps").arg(app.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        for (const char *lib : {"libcurl.so", "libQt6QuickTemplates2.so", "libqtquickcontrols2basicstyleplugin.so"})
            QVERIFY2(!mapped.contains(lib), lib);

        app.terminate();
        QVERIFY(app.waitForFinished(5000));
    }

    // The mount rule, in process: the window whose address ends in "#pick" renders the pick
    // root view, the other the launcher root view. Screenshots go to the build folder.
    void eachWindowRendersItsRootView_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("rootName");
        // clang-format off
        QTest::newRow("launcher") << "main" << "launcherRoot";
        QTest::newRow("pick") << "pick" << "pickApp";
        // clang-format on
    }
    void eachWindowRendersItsRootView()
    {
        QFETCH(QString, label);
        QFETCH(QString, rootName);
        wl::test::TempHome home;
        // Each window's views run on a front end of their own, here over a fake host.
        wl::EventBus bus;
        wl::test::FakeHostState state;
        wl::test::FakeHostChannel mainHost(QStringLiteral("main"), &bus, &state);
        wl::test::FakeHostChannel pickHost(QStringLiteral("pick"), &bus, &state);
        wl::FrontEnd mainFrontEnd(mainHost);
        wl::FrontEnd pickFrontEnd(pickHost);
        wl::WindowShell shell;
        QVERIFY(shell.createWindows(
            wl::appConfig(), {{QStringLiteral("main"), &mainFrontEnd}, {QStringLiteral("pick"), &pickFrontEnd}}));
        QQuickWindow *w = shell.window(label);
        QVERIFY(w);
        QVERIFY(!w->isVisible());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QVERIFY(findByObjectName(w->contentItem(), rootName));
        const QString other = rootName == "pickApp" ? "launcherRoot" : "pickApp";
        QVERIFY(!findByObjectName(w->contentItem(), other));
        // The launcher's panel appears on "global_show" only (fading in); the pick stand-in at
        // once. Then the root view has drawn something opaque near the top middle.
        if (label == QLatin1String("main"))
            bus.post(QStringLiteral("global_show"));
        QTRY_COMPARE(qAlpha(w->grabWindow().pixel(w->width() / 2, 30)), 255);
        const QImage shot = w->grabWindow();
        QDir().mkpath(QStringLiteral(WORDLARK_BINARY_DIR "/screenshots"));
        QVERIFY(shot.save(QStringLiteral(WORDLARK_BINARY_DIR "/screenshots/startup-%1.png").arg(label)));
        w->hide();
        // The launcher's settings page reads the settings at start-up, through the front end
        // and host made here: they must outlive the reading.
        QQuickItem *launcherRoot =
            findByObjectName(shell.window(QStringLiteral("main"))->contentItem(), QStringLiteral("launcherRoot"));
        QVERIFY(launcherRoot);
        QTRY_VERIFY(launcherRoot->property("settingsReady").toBool());
    }
};

QTEST_MAIN(TestStartup)
#include "tst_x11_startup.moc"
