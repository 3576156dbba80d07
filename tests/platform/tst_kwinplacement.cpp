// Where the pick window goes on KDE Plasma (Wayland): at the middle of the window KWin's
// scripting reports active, against a fake KWin on a private session bus; the X pointer when
// KWin names none, names one of this process's own windows, or is not there. The script is
// always unloaded again.
#include "platform/wayland/KWinScripting.h"
#include "platform/wayland/SwayIpc.h"
#include "support/OffThread.h"
#include "support/ReceiverProcess.h"

#include <QDBusConnection>
#include <QProcess>
#include <QTest>

#include <unistd.h>

using namespace wl;

namespace {

// The fake KWin program and its report lines.
class FakeKWin
{
public:
    FakeKWin(const QString &busAddress, const QString &active)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(wl::test::helperPath(QStringLiteral("wordlark_fake_kwin")), {active});
    }
    ~FakeKWin()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    // The report lines so far, after waiting up to `timeoutMs` for one starting with `prefix`.
    QStringList linesUntil(const QString &prefix, int timeoutMs = 10000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            while (m_process.canReadLine())
                m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
            if (std::any_of(m_lines.cbegin(), m_lines.cend(), [&](const QString &l) { return l.startsWith(prefix); }))
                break;
            QTest::qWait(10);
        }
        return m_lines;
    }

private:
    QProcess m_process;
    QStringList m_lines;
};

} // namespace

class TestKWinPlacement : public QObject
{
    Q_OBJECT

private:
    QProcess m_bus;
    QString m_address;
    int m_connections = 0;
    QString m_name;
    QDBusConnection connection() { return QDBusConnection::connectToBus(m_address, m_name); }

private Q_SLOTS:
    void initTestCase()
    {
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QVERIFY(m_bus.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 5000);
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    }

    void init()
    {
        m_name = QStringLiteral("kwin-test-%1").arg(++m_connections);
        QVERIFY(connection().isConnected());
    }

    void cleanup() { QDBusConnection::disconnectFromBus(m_name); }

    void cleanupTestCase()
    {
        m_bus.kill();
        m_bus.waitForFinished(3000);
    }

    void noKWinNoAnswer()
    {
        QVERIFY(!kwinAvailable(connection()));
        QDBusConnection bus = connection();
        QVERIFY(!wl::test::offThread([bus] { return kwinActiveWindow(bus); }).has_value());
    }

    void anchorAtTheActiveWindow_data()
    {
        const QString own = QString::number(::getpid());
        QTest::addColumn<QString>("active"); // the fake's argument
        QTest::addColumn<QRect>("frame");    // what KWin reports, empty for nothing
        QTest::addColumn<QPoint>("anchor");  // with the X pointer at (7, 9)
        QTest::newRow("another program's window") << QStringLiteral("100,200,600,400,4242") << QRect(100, 200, 600, 400)
                                                  << QPoint(399, 399); // QRect::center()
        QTest::newRow("on a second monitor")
            << QStringLiteral("1920,30,800,600,4242") << QRect(1920, 30, 800, 600) << QPoint(2319, 329);
        QTest::newRow("this process's own panel")
            << QStringLiteral("10,10,300,200,") + own << QRect(10, 10, 300, 200) << QPoint(7, 9);
        QTest::newRow("no window active") << QStringLiteral("none") << QRect() << QPoint(7, 9);
    }
    void anchorAtTheActiveWindow()
    {
        QFETCH(QString, active);
        QFETCH(QRect, frame);
        QFETCH(QPoint, anchor);
        FakeKWin kwin(m_address, active);
        QVERIFY(kwin.linesUntil(QStringLiteral("ready")).contains(QStringLiteral("ready")));
        QDBusConnection bus = connection();
        QVERIFY(kwinAvailable(bus));
        // Off the UI thread, as the pick placement asks.
        const std::optional<KWinActiveWindow> got =
            wl::test::offThread([bus] { return kwinActiveWindow(bus, std::chrono::milliseconds(3000)); });
        QCOMPARE(got.has_value(), !frame.isEmpty());
        if (got)
            QCOMPARE(got->frame, frame);
        std::optional<SwayFocusedWindow> focused;
        if (got)
            focused = SwayFocusedWindow{got->frame, false, got->pid};
        QCOMPARE(waylandPickAnchor(focused, QPoint(7, 9), qint64(::getpid())), anchor);
        // Loaded, run, and unloaded under the name it was loaded with.
        const QStringList lines = kwin.linesUntil(QStringLiteral("unload "));
        const auto load = std::find_if(lines.cbegin(), lines.cend(),
                                       [](const QString &l) { return l.startsWith(QLatin1String("load ")); });
        QVERIFY2(load != lines.cend(), qPrintable(lines.join(QLatin1Char('|'))));
        QVERIFY(lines.contains(QStringLiteral("run 1")));
        QVERIFY(lines.contains(QStringLiteral("unload ") + load->section(QLatin1Char(' '), 2)));
    }
};

QTEST_GUILESS_MAIN(TestKWinPlacement)
#include "tst_kwinplacement.moc"
