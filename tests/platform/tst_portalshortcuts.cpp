// Global shortcuts through the desktop portal (as KDE Plasma, GNOME 48+ and Hyprland offer
// it), against a fake portal on a private session bus: what is bound with which preferred
// keys, presses, changes, refusals.
#include "platform/wayland/PortalShortcutBackend.h"
#include "support/ReceiverProcess.h"

#include <QDBusConnection>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace wl;

namespace {

// The parse result is dereferenced without a check, so this is only for literals known to be valid
// accelerators.
Accelerator acc(const char *text)
{
    return *Accelerator::parse(QString::fromLatin1(text));
}

// The fake portal program: its report lines, its commands.
class FakePortal
{
public:
    explicit FakePortal(const QString &busAddress, QStringList args = {})
    {
        // The child keeps the full environment, so its program and libraries are found as usual.
        // Only the bus address is replaced, which puts it on the private bus instead of the
        // desktop's own.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        m_process.setProcessEnvironment(env);
        // Standard output stays a pipe for the report lines that next() reads, while the child's
        // errors go straight to the test's own output.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(wl::test::helperPath(QStringLiteral("wordlark_fake_portal")), args);
    }
    ~FakePortal()
    {
        // End of file on its input is the request to quit; kill follows only after three seconds.
        // The last wait collects a killed process, so this test's portal has left the bus before
        // the next test starts its own.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
    // The next report line starting with `prefix` (others are skipped); "" on timeout.
    QString next(const QString &prefix, int timeoutMs = 10000)
    {
        QDeadlineTimer deadline(timeoutMs);
        // Lines that do not match are consumed for good, so callers must ask for reports in the
        // order the program writes them.
        while (!deadline.hasExpired()) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                if (line.startsWith(prefix))
                    return line;
            }
            // Waiting runs the event loop, which brings in the child's output and also lets the
            // backend in this process handle its D-Bus traffic. A blocking sleep here would stall
            // both.
            QTest::qWait(10);
        }
        return QString();
    }
    // The newline ends the command. QProcess buffers the write, so a waiting check such as
    // QTRY_COMPARE or qWait should follow.
    void send(const QByteArray &line) { m_process.write(line + '\n'); }

private:
    QProcess m_process;
};

} // namespace

// One bus serves the whole run, but a test that needs a portal starts its own fake and its own
// backend, so no bound shortcut carries over from one test to the next.
class TestPortalShortcuts : public QObject
{
    Q_OBJECT

private:
    QProcess m_bus;
    QString m_address;
    // Qt keeps connections by name: the first call opens this one, later calls get the same one
    // back. The address must have been read before that first call.
    QDBusConnection connection() { return QDBusConnection::connectToBus(m_address, QStringLiteral("portal-test")); }

private Q_SLOTS:
    void initTestCase()
    {
        // Without forking, the daemon stays the direct child that cleanupTestCase() can kill. It
        // prints its address on descriptor 1, its standard output, where the test reads it.
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QVERIFY(m_bus.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 5000);
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        QVERIFY(connection().isConnected());
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("portal-test"));
        m_bus.kill();
        m_bus.waitForFinished(3000);
    }

    // Qt Test runs the slots in the order they are declared, so this one comes before any test has
    // started a fake portal on the bus.
    void noPortalNoBackend() { QVERIFY(!PortalShortcutBackend::available(connection())); }

    // Each shortcut is bound under its own id with the keys in the portal's notation.
    void bindsWithThePreferredKeys_data()
    {
        QTest::addColumn<QString>("accelerator");
        QTest::addColumn<QString>("trigger");
        // clang-format off
        QTest::newRow("ctrl alt space") << "Control+Alt+Space" << "CTRL+ALT+space";
        // The expected modifiers come in a fixed order, CTRL before SHIFT, whatever order the
        // accelerator was written in; CommandOrControl counts as Control here.
        QTest::newRow("shift ctrl letter") << "Shift+CommandOrControl+C" << "CTRL+SHIFT+c";
        QTest::newRow("super function key") << "Super+F5" << "LOGO+F5";
        QTest::newRow("named punctuation") << "Alt+Comma" << "ALT+comma";
        // The portal's notation takes key names from the X keysyms, where Page Down is called
        // Next.
        QTest::newRow("page down") << "Control+PageDown" << "CTRL+Next";
        // clang-format on
    }
    void bindsWithThePreferredKeys()
    {
        QFETCH(QString, accelerator);
        QFETCH(QString, trigger);
        FakePortal portal(m_address);
        // The fake must have reported ready before the backend asks the bus for a portal, or the
        // answer would depend on how fast the child starts.
        QVERIFY(!portal.next(QStringLiteral("ready")).isEmpty());
        QVERIFY(PortalShortcutBackend::available(connection()));
        PortalShortcutBackend backend(connection());
        QSignalSpy bound(&backend, &PortalShortcutBackend::bound);
        const Accelerator a = *Accelerator::parse(accelerator);
        QVERIFY(backend.grab(a));
        const QString line = portal.next(QStringLiteral("bind "));
        // The id is compared in the accelerator's toString() form, since that may be written
        // differently from the row's text. The leading blank makes sure that the whole id is
        // matched, not the tail of a longer one.
        QVERIFY2(line.endsWith(QLatin1Char(' ') + a.toString() + QLatin1Char('=') + trigger), qPrintable(line));
        QTRY_COMPARE(bound.size(), 1);
        QCOMPARE(bound.at(0).at(0).toBool(), true);
    }

    // Activated of a bound id is a press of that shortcut; ids not bound, or another
    // session's, are not.
    void activationIsAPressOfThatShortcutOnly()
    {
        FakePortal portal(m_address);
        QVERIFY(!portal.next(QStringLiteral("ready")).isEmpty());
        PortalShortcutBackend backend(connection());
        QSignalSpy bound(&backend, &PortalShortcutBackend::bound);
        QSignalSpy pressed(&backend, &ShortcutBackend::pressed);
        // The two grabs follow each other without a return to the event loop, and a single bind
        // line must carry both.
        QVERIFY(backend.grab(acc("Control+Alt+Space")));
        QVERIFY(backend.grab(acc("Control+Alt+C")));
        const QString line = portal.next(QStringLiteral("bind "));
        QVERIFY2(line.contains(QLatin1String("Control+Alt+Space=")) && line.contains(QLatin1String("Control+Alt+C=")),
                 qPrintable(line));
        QTRY_COMPARE(bound.size(), 1);
        portal.send("activate Control+Alt+C");
        QTRY_COMPARE(pressed.size(), 1);
        QCOMPARE(pressed.at(0).at(0).value<Accelerator>(), acc("Control+Alt+C"));
        // Neither of the next two may count: the first id was never grabbed, the second is bound
        // but comes with a foreign session. The valid activation goes last, so its arrival shows
        // the earlier ones were already delivered.
        portal.send("activate Control+Alt+V");
        portal.send("activate-session /org/freedesktop/portal/desktop/session/other/x Control+Alt+Space");
        portal.send("activate Control+Alt+Space");
        QTRY_COMPARE(pressed.size(), 2);
        QCOMPARE(pressed.at(1).at(0).value<Accelerator>(), acc("Control+Alt+Space"));
        // The foreign activation has the same id as the valid one, so the comparison above cannot
        // tell them apart. If it were accepted, it would show up in this time as a third press.
        QTest::qWait(50);
        QCOMPARE(pressed.size(), 2);
    }

    // A change in the settings (release one, grab another): the old session is closed and the
    // new set bound; the released shortcut no longer presses.
    void changesRebindTheWholeSet()
    {
        FakePortal portal(m_address);
        QVERIFY(!portal.next(QStringLiteral("ready")).isEmpty());
        PortalShortcutBackend backend(connection());
        QSignalSpy bound(&backend, &PortalShortcutBackend::bound);
        QSignalSpy pressed(&backend, &ShortcutBackend::pressed);
        QVERIFY(backend.grab(acc("Shift+Control+V")));
        const QString first = portal.next(QStringLiteral("bind "));
        QTRY_COMPARE(bound.size(), 1);
        // The second word of a bind line is the session's path, kept to compare with the close
        // line and the next bind.
        const QString firstSession = first.section(QLatin1Char(' '), 1, 1);
        backend.release(acc("Shift+Control+V"));
        QVERIFY(backend.grab(acc("Shift+Alt+V")));
        // The close line has to be read before the second bind line: next() drops what it skips,
        // so this order also checks that the old session is closed first.
        QCOMPARE(portal.next(QStringLiteral("close ")), QStringLiteral("close ") + firstSession);
        const QString second = portal.next(QStringLiteral("bind "));
        QVERIFY2(second.endsWith(QLatin1String(" Shift+Alt+V=ALT+SHIFT+v")), qPrintable(second));
        QVERIFY(second.section(QLatin1Char(' '), 1, 1) != firstSession);
        QTRY_COMPARE(bound.size(), 2);
        // The released id is sent first. Were it still accepted, it would be the first press
        // recorded and the comparison below would fail.
        portal.send("activate Shift+Control+V");
        portal.send("activate Shift+Alt+V");
        QTRY_COMPARE(pressed.size(), 1);
        QCOMPARE(pressed.at(0).at(0).value<Accelerator>(), acc("Shift+Alt+V"));
    }

    // The user cancels the desktop's dialog: reported, no presses, nothing breaks.
    void refusalIsReported()
    {
        FakePortal portal(m_address, {QStringLiteral("--refuse")});
        QVERIFY(!portal.next(QStringLiteral("ready")).isEmpty());
        PortalShortcutBackend backend(connection());
        QSignalSpy bound(&backend, &PortalShortcutBackend::bound);
        QSignalSpy pressed(&backend, &ShortcutBackend::pressed);
        // This must stand before the grab that leads to the warning. It also makes the test fail
        // if the warning never comes. In the portal's answers, 1 means that the user cancelled.
        QTest::ignoreMessage(QtWarningMsg, "global shortcuts: the desktop did not bind the shortcuts (response 1)");
        // The grab still succeeds, because the refusal arrives later, through bound with false.
        QVERIFY(backend.grab(acc("Control+Alt+Space")));
        QVERIFY(!portal.next(QStringLiteral("bind ")).isEmpty());
        QTRY_COMPARE(bound.size(), 1);
        QCOMPARE(bound.at(0).at(0).toBool(), false);
        portal.send("activate Control+Alt+Space");
        // There is no signal to wait for when nothing should happen, so a fixed time is given for
        // a wrong press to arrive.
        QTest::qWait(100);
        QCOMPARE(pressed.size(), 0);
    }
};

// No display is needed, but D-Bus and QProcess do need the event loop of the core application this
// sets up.
QTEST_GUILESS_MAIN(TestPortalShortcuts)
#include "tst_portalshortcuts.moc"
