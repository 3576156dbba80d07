// The desktop portal's Screenshot (GNOME, KDE Plasma) against a fake portal on a private
// session bus: the picture it names read, and every way its answer can go wrong: the user's
// cancel, a failure, no portal, URIs that are not a local picture file. Then the picture cut
// into the desktop's screens.
#include "platform/wayland/PortalScreenshot.h"
#include "platform/wayland/SwayIpc.h"
#include "platform/wayland/WaylandScreenGrabBackend.h"
#include "support/FakePortalProcess.h"
#include "support/ReceiverProcess.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <optional>
#include <sys/stat.h>

using namespace wl;

namespace {

using FakePortal = wl::test::FakePortalProcess;

// A picture with something to recognise in each quarter.
QImage quarters(QSize size)
{
    // A new QImage holds uninitialised pixels, so the four rectangles must cover it completely.
    // The right and bottom ones take the remainder: a width of 65 splits into 32 and 33.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    const int w = size.width() / 2, h = size.height() / 2;
    p.fillRect(0, 0, w, h, QColor(255, 0, 0));
    p.fillRect(w, 0, size.width() - w, h, QColor(0, 255, 0));
    p.fillRect(0, h, w, size.height() - h, QColor(0, 0, 255));
    p.fillRect(w, h, size.width() - w, size.height() - h, QColor(255, 255, 0));
    return image;
}

bool near(QRgb got, QColor want)
{
    // Each channel may differ by up to 6 to allow for JPEG loss: a red of 249 passes for 255, 248
    // does not. Alpha is ignored.
    return std::abs(qRed(got) - want.red()) <= 6 && std::abs(qGreen(got) - want.green()) <= 6
        && std::abs(qBlue(got) - want.blue()) <= 6;
}

PortalScreenshot::Outcome takeOne(PortalScreenshot &portal)
{
    // Turns the callback interface into a plain call: the callback stores the outcome, while
    // qWaitFor runs the event loop so that D-Bus replies can arrive. An outcome delivered inside
    // take() itself works as well.
    std::optional<PortalScreenshot::Outcome> got;
    portal.take([&](PortalScreenshot::Outcome o) { got = std::move(o); });
    // A missing answer becomes a Failed outcome with its own text, so the caller's check prints it
    // and an empty optional is not dereferenced.
    if (!QTest::qWaitFor([&] { return got.has_value(); }, 10000))
        return {PortalScreenshot::Outcome::Failed, {}, QStringLiteral("<no answer>")};
    return *got;
}

} // namespace

// One private bus and one folder of sample files serve the whole run; initTestCase makes both
// before any test. Tests that need a portal start their own fake on that bus, wait for its "ready"
// line, tell it how to answer, and only then make the request. The fake reports the calls it
// receives as lines, which lets a test check that a request was made or was not. The later tests
// feed the picture-cutting and window-tree functions directly and use no bus.
class TestPortalScreenshot : public QObject
{
    Q_OBJECT

private:
    // Started in initTestCase and killed in cleanupTestCase, so it outlives the fakes, which are
    // local to their tests.
    QProcess m_bus;
    QString m_address;
    QTemporaryDir m_dir;

    // Qt keeps connections by name: the first call opens this one and later calls return the same,
    // until cleanupTestCase closes it.
    QDBusConnection connection() { return QDBusConnection::connectToBus(m_address, QStringLiteral("shot-test")); }
    QString file(const QString &name) const { return m_dir.filePath(name); }
    QString uri(const QString &name) const { return QUrl::fromLocalFile(file(name)).toString(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The address goes to file descriptor 1, standard output, where it can be read below.
        // Without forking, the daemon stays this object's child, so kill() reaches it.
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QVERIFY(m_bus.waitForStarted(5000));
        // The daemon picks its address at start, so nothing can connect until this line has
        // arrived.
        QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 5000);
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        QVERIFY(connection().isConnected());

        QVERIFY(quarters(QSize(64, 40)).save(file(QStringLiteral("shot.png"))));
        // Quality 100 keeps the colours within the tolerance of near().
        QVERIFY(quarters(QSize(64, 40)).save(file(QStringLiteral("shot.jpg")), "JPG", 100));
        // A PNG that claims to be a JPEG: read by its contents.
        QVERIFY(QFile::copy(file(QStringLiteral("shot.png")), file(QStringLiteral("named-wrong.jpg"))));
        QFile corrupt(file(QStringLiteral("corrupt.png")));
        QVERIFY(corrupt.open(QIODevice::WriteOnly));
        QFile whole(file(QStringLiteral("shot.png")));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        // The PNG signature (8 bytes) and the IHDR chunk (25) take 33 of the 40 bytes. The size
        // can thus be read but no pixels, so a check of the header alone would not catch this
        // file.
        corrupt.write(whole.read(40)); // the header and half a chunk
        corrupt.close();
        QFile empty(file(QStringLiteral("empty.png")));
        // Opening for writing creates the file; nothing is written, so it stays at zero bytes.
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder.png")));
        // Opening a fifo for reading normally blocks until a writer appears, and this one has
        // none. The reader has to notice the file type without waiting.
        QCOMPARE(::mkfifo(QFile::encodeName(file(QStringLiteral("fifo.png"))).constData(), 0600), 0);
    }

    void cleanupTestCase()
    {
        // The connection is closed while the daemon still runs, so none is left pointing at a dead
        // bus.
        QDBusConnection::disconnectFromBus(QStringLiteral("shot-test"));
        m_bus.kill();
        m_bus.waitForFinished(3000);
    }

    // The portal's answer as the user sees it: the picture, a cancel, a failure.
    void answers_data()
    {
        // A command is "screenshot", the portal's response code and, optionally, the URI to
        // return. By the portal convention 0 is success, 1 a cancel by the user and 2 any other
        // ending.
        QTest::addColumn<QByteArray>("answer"); // the fake portal's command
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("says"); // part of the message
        const QByteArray shot = uri(QStringLiteral("shot.png")).toUtf8();
        // clang-format off
        QTest::newRow("picture") << "screenshot 0 " + shot << int(PortalScreenshot::Outcome::Taken) << "";
        QTest::newRow("jpeg") << "screenshot 0 " + uri(QStringLiteral("shot.jpg")).toUtf8()
                              << int(PortalScreenshot::Outcome::Taken) << "";
        QTest::newRow("named by the wrong ending") << "screenshot 0 " + uri(QStringLiteral("named-wrong.jpg")).toUtf8()
                                                   << int(PortalScreenshot::Outcome::Taken) << "";
        QTest::newRow("user cancelled") << QByteArray("screenshot 1") << int(PortalScreenshot::Outcome::Cancelled) << "cancelled";
        QTest::newRow("portal failed") << QByteArray("screenshot 2") << int(PortalScreenshot::Outcome::Failed) << "response 2";
        // Success without a URI is still a failure for the caller, and it has a message of its
        // own.
        QTest::newRow("no uri") << QByteArray("screenshot 0") << int(PortalScreenshot::Outcome::Failed) << "no screenshot file";
        QTest::newRow("web address") << QByteArray("screenshot 0 https://example.com/shot.png")
                                     << int(PortalScreenshot::Outcome::Failed) << "not a local file";
        // A file URL may name a host. The path alone looks local, so the host has to be looked at
        // too.
        QTest::newRow("other host") << QByteArray("screenshot 0 file://elsewhere/tmp/shot.png")
                                    << int(PortalScreenshot::Outcome::Failed) << "not a local file";
        // With no slash after the scheme the path is relative, and there is no folder it could be
        // relative to.
        QTest::newRow("relative file") << QByteArray("screenshot 0 file:shot.png")
                                       << int(PortalScreenshot::Outcome::Failed) << "not a local file";
        QTest::newRow("no uri at all") << QByteArray("screenshot 0 not-a-uri")
                                       << int(PortalScreenshot::Outcome::Failed) << "not a local file";
        QTest::newRow("missing file") << "screenshot 0 " + uri(QStringLiteral("gone.png")).toUtf8()
                                      << int(PortalScreenshot::Outcome::Failed) << "cannot open";
        QTest::newRow("empty file") << "screenshot 0 " + uri(QStringLiteral("empty.png")).toUtf8()
                                    << int(PortalScreenshot::Outcome::Failed) << "empty";
        QTest::newRow("corrupt picture") << "screenshot 0 " + uri(QStringLiteral("corrupt.png")).toUtf8()
                                         << int(PortalScreenshot::Outcome::Failed) << "not a readable picture";
        QTest::newRow("folder") << "screenshot 0 " + uri(QStringLiteral("folder.png")).toUtf8()
                                << int(PortalScreenshot::Outcome::Failed) << "not a regular file";
        QTest::newRow("fifo, never blocks") << "screenshot 0 " + uri(QStringLiteral("fifo.png")).toUtf8()
                                            << int(PortalScreenshot::Outcome::Failed) << "not a regular file";
        // clang-format on
    }
    void answers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, kind);
        QFETCH(QString, says);
        FakePortal fake(m_address);
        QVERIFY(!fake.next(QStringLiteral("ready")).isEmpty());
        // The answer is set before the request goes out, because the fake replies as soon as it is
        // asked.
        QVERIFY(fake.answerWith(answer));
        QDBusConnection bus = connection();
        PortalScreenshot portal(bus);
        const PortalScreenshot::Outcome got = takeOne(portal);
        // Shows that the outcome came from a real call with a request object under the portal's
        // usual path, not from an early exit.
        QVERIFY(!fake.next(QStringLiteral("screenshot /org/freedesktop/portal/desktop/request/")).isEmpty());
        QVERIFY2(got.kind == kind, qPrintable(QStringLiteral("kind %1: %2").arg(got.kind).arg(got.message)));
        // The rows with a picture have an empty text here, which any message contains, so this
        // checks just the cancelled and failed ones.
        QVERIFY2(got.message.contains(says), qPrintable(got.message));
        // Whatever the outcome, the object must be free for another request by the time the answer
        // has been delivered.
        QVERIFY(!portal.busy());
        if (kind == PortalScreenshot::Outcome::Taken) {
            QCOMPARE(got.image.size(), QSize(64, 40));
            // (JPEG is close, not exact)
            QVERIFY(near(got.image.pixel(5, 5), QColor(255, 0, 0)));
            // The quarters of a 64 by 40 picture meet at (32, 20). Both sampled points lie well
            // away from the seams, where JPEG would blend the colours, and opposite corners also
            // reveal a flipped picture.
            QVERIFY(near(got.image.pixel(60, 35), QColor(255, 255, 0)));
        }
        // The user's picture stays where the desktop put it.
        QVERIFY(QFile::exists(file(QStringLiteral("shot.png"))));
        // A file that could not be decoded is left in place as well. Later rows use these files
        // again, so deleting one would break them.
        QVERIFY(QFile::exists(file(QStringLiteral("corrupt.png"))));
    }

    // A second request while one is open is refused at once; the first still gets its answer.
    void oneRequestAtATime()
    {
        FakePortal fake(m_address);
        QVERIFY(!fake.next(QStringLiteral("ready")).isEmpty());
        // The fake takes this request but sends no response, which keeps the first request open
        // for the rest of the test.
        QVERIFY(fake.answerWith("screenshot none"));
        QDBusConnection bus = connection();
        PortalScreenshot portal(bus);
        std::optional<PortalScreenshot::Outcome> first, second;
        portal.take([&](PortalScreenshot::Outcome o) { first = std::move(o); });
        portal.take([&](PortalScreenshot::Outcome o) { second = std::move(o); });
        // No event loop has run since the call, so the refusal must have been delivered inside
        // take() itself.
        QVERIFY(second.has_value());
        QCOMPARE(second->kind, PortalScreenshot::Outcome::Failed);
        QVERIFY(!fake.next(QStringLiteral("screenshot ")).isEmpty());
        // Gives a wrong answer to the first request time to arrive. The refusal must neither
        // complete that request nor clear the busy state.
        QTest::qWait(100);
        QVERIFY(!first.has_value());
        QVERIFY(portal.busy());
    }

    // No portal, or one without Screenshot: said as such, so the app can say what it lacks.
    void noPortal_data()
    {
        QTest::addColumn<bool>("portalRuns");
        QTest::newRow("no portal on the bus") << false;
        QTest::newRow("portal without Screenshot") << true;
    }
    void noPortal()
    {
        QFETCH(bool, portalRuns);
        // Held by pointer because one row runs without any fake; the other starts one that lacks
        // the Screenshot interface. Both must end in NoPortal rather than Failed.
        std::unique_ptr<FakePortal> fake;
        if (portalRuns) {
            fake = std::make_unique<FakePortal>(m_address, QStringList{QStringLiteral("--no-screenshot")});
            QVERIFY(!fake->next(QStringLiteral("ready")).isEmpty());
        }
        QDBusConnection bus = connection();
        PortalScreenshot portal(bus);
        const PortalScreenshot::Outcome got = takeOne(portal);
        QVERIFY2(got.kind == PortalScreenshot::Outcome::NoPortal, qPrintable(got.message));
    }

    // A run without an X connection (here: no window system at all) cannot lay the picker
    // over the screens: it says so rather than asking the desktop for a picture.
    void noXConnectionSaysSo()
    {
        // The test means something only off X11, so a run under the xcb platform fails here
        // instead of giving a misleading result.
        QVERIFY(QGuiApplication::platformName() != QLatin1String("xcb"));
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8()); // the portal the backend would ask
        FakePortal fake(m_address);
        QVERIFY(!fake.next(QStringLiteral("ready")).isEmpty());
        // The fake is ready to hand over a good picture, so a backend that did ask would be caught
        // by its report line below.
        QVERIFY(fake.answerWith("screenshot 0 " + uri(QStringLiteral("shot.png")).toUtf8()));
        std::unique_ptr<ScreenGrabBackend> backend = createWaylandScreenGrabBackend();
        std::optional<ScreenGrabBackend::Grabbed> got;
        backend->grab([&](ScreenGrabBackend::Grabbed g) { got = std::move(g); });
        // The failure is expected from within grab(), with no event loop in between.
        QVERIFY(got.has_value());
        QVERIFY(!got->has_value());
        QCOMPARE(got->error().kind, ScreenGrabFailure::NeedsXwayland);
        // An absence can only be shown by waiting: 100 ms for a stray call to go out, then up to
        // 300 ms for the fake to report it.
        QTest::qWait(100);
        QVERIFY(fake.next(QStringLiteral("screenshot "), 300).isEmpty()); // nothing asked of the portal
    }

    // The desktop's picture cut into its screens at the picture's scale.
    void desktopPictureIntoScreens_data()
    {
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("one screen") << QList<QRect>{QRect(0, 0, 800, 600)} << QSize(800, 600) << 1.0;
        QTest::newRow("one screen at twice the pixels")
            << QList<QRect>{QRect(0, 0, 800, 600)} << QSize(1600, 1200) << 2.0;
        QTest::newRow("two side by side")
            << QList<QRect>{QRect(0, 0, 800, 600), QRect(800, 0, 800, 600)} << QSize(1600, 600) << 1.0;
        // Together the screens span 1600 by 600, so a picture of 2400 by 900 gives a ratio of 1.5.
        // The second screen then starts at pixel 1200 and is 1200 by 900 pixels.
        QTest::newRow("two side by side, scaled")
            << QList<QRect>{QRect(0, 0, 800, 600), QRect(800, 0, 800, 600)} << QSize(2400, 900) << 1.5;
    }
    void desktopPictureIntoScreens()
    {
        QFETCH(QList<QRect>, screens);
        QFETCH(QSize, picture);
        QFETCH(qreal, ratio);
        QList<ScreenPlace> places;
        for (const QRect &r : screens)
            places.append({r, QString()});
        // With two equal screens side by side, the second starts exactly where the green quarter
        // does. Cutting it from the wrong place would give red at its corner.
        const QImage desktop = quarters(picture);
        const QList<ScreenGrab::Screen> got = screensFromDesktopPicture(places, desktop);
        QCOMPARE(got.size(), screens.size());
        for (int i = 0; i < screens.size(); ++i) {
            QCOMPARE(got[i].geometry, screens[i]);
            QCOMPARE(got[i].image.devicePixelRatio(), ratio);
            // The geometry stays in desktop units while the image is in real pixels: 800 by 600 at
            // ratio 2 must be 1600 by 1200.
            QCOMPARE(got[i].image.size(), (QSizeF(screens[i].size()) * ratio).toSize());
            // The screen's top-left pixel is the desktop picture's pixel at its place.
            const QPoint at = (QPointF(screens[i].topLeft()) * ratio).toPoint();
            QCOMPARE(got[i].image.pixel(0, 0), desktop.pixel(at));
        }
    }

    // Outputs' pictures go to the screens at their places (else of their names).
    void outputsIntoScreens()
    {
        // Twice the pixels of its 800 by 500 output, which should give a ratio of 2; the other
        // picture matches its output's size, giving 1. The plain colours show which picture went
        // where.
        QImage a(1600, 1000, QImage::Format_RGB32);
        a.fill(Qt::red);
        QImage b(1024, 768, QImage::Format_RGB32);
        b.fill(Qt::blue);
        const QList<WaylandOutputPicture> outputs = {{QStringLiteral("DP-1"), QRect(0, 0, 800, 500), a},
                                                     {QStringLiteral("DP-2"), QRect(800, 0, 1024, 768), b}};
        // The second screen is known by name only (its place differs).
        const QList<ScreenPlace> screens = {{QRect(800, 0, 1024, 768), QStringLiteral("X")},
                                            {QRect(0, 0, 800, 500), QStringLiteral("DP-1")},
                                            {QRect(1824, 0, 640, 480), QStringLiteral("DP-9")}};
        // The screens are listed in another order than the outputs, and the result follows the
        // screens. No output is called X, so that screen can find its picture only through its
        // rectangle.
        const QList<ScreenGrab::Screen> got = screensFromOutputs(screens, outputs);
        // A screen without a picture is dropped, not returned empty, so an index in the result
        // need not match one in the input. Here the dropped screen is last.
        QCOMPARE(got.size(), 2); // DP-9 has no picture
        QCOMPARE(got[0].geometry, QRect(800, 0, 1024, 768));
        QCOMPARE(QColor(got[0].image.pixel(0, 0)), QColor(Qt::blue));
        QCOMPARE(got[0].image.devicePixelRatio(), 1.0);
        QCOMPARE(got[1].geometry, QRect(0, 0, 800, 500));
        QCOMPARE(QColor(got[1].image.pixel(0, 0)), QColor(Qt::red));
        QCOMPARE(got[1].image.devicePixelRatio(), 2.0);
    }

    // sway's windows for the picker's click, topmost first; hidden ones and containers left out.
    void swayWindowsTopmostFirst()
    {
        // The entries with a "shell" are windows; the splith container has none and must not be
        // listed. The last workspace is hidden along with its window, which would otherwise cover
        // the whole output.
        const QByteArray tree = R"({"type":"root","nodes":[{"type":"output","nodes":[
            {"type":"workspace","visible":true,"nodes":[
              {"type":"con","layout":"splith","nodes":[
                {"type":"con","shell":"xdg_shell","visible":true,"rect":{"x":0,"y":0,"width":800,"height":1000},"nodes":[]},
                {"type":"con","shell":"xwayland","visible":true,"rect":{"x":800,"y":0,"width":800,"height":1000},"nodes":[]}]}],
             "floating_nodes":[
                {"type":"floating_con","shell":"xdg_shell","visible":true,"rect":{"x":100,"y":100,"width":300,"height":200},"nodes":[]},
                {"type":"floating_con","shell":"xdg_shell","visible":true,"rect":{"x":150,"y":150,"width":300,"height":200},"nodes":[]}]},
            {"type":"workspace","visible":false,"nodes":[
                {"type":"con","shell":"xdg_shell","visible":false,"rect":{"x":0,"y":0,"width":1600,"height":1000},"nodes":[]}]}]}]})";
        // Floating windows lie above tiled ones, and a later one lies above an earlier one, so
        // they come first and in reverse: 150 before 100. The tiled windows do not overlap and
        // keep the tree's order.
        const QList<QRect> expected = {QRect(150, 150, 300, 200), QRect(100, 100, 300, 200), QRect(0, 0, 800, 1000),
                                       QRect(800, 0, 800, 1000)};
        QCOMPARE(visibleWindowsInTree(tree), expected);
        // Unreadable input gives an empty list rather than an error, so callers cannot tell it
        // from a desktop without windows.
        QVERIFY(visibleWindowsInTree("not json").isEmpty());
    }
};

// Unlike a guiless main this creates a GUI application object, which the platformName() check
// relies on.
QTEST_MAIN(TestPortalScreenshot)
#include "tst_portalscreenshot.moc"
