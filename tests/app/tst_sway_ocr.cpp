// "截图取词" in the whole application in a Wayland session (headless sway): the still taken
// through the compositor's screencopy, the region picker on Xwayland over the output, driven
// with keys through the compositor's virtual keyboard, the text read from a native Wayland
// window and shown in the pick window.
#include "app/Application.h"
#include "app/RemoteControl.h"
#include "assistant/FrontEnd.h"
#include "platform/wayland/SwayIpc.h"
#include "platform/wayland/WaylandScreencopy.h"
#include "screentext/ScreenTextReader.h"
#include "support/PickAppTest.h"
#include "support/PickBodyName.h"
#include "support/ReceiverProcess.h"
#include "support/X11Checks.h"
#include "views/pick/PickController.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

#include <memory>

using namespace wl;
using namespace wl::test;

namespace {

const QString sentence = QStringLiteral("Reading is good for you.");

CannedReply answer(const SeenRequest &r)
{
    return appleOrTranslation(r, QStringLiteral("读书对你有好处。"));
}

// Runs a program to its end, the event loop turning meanwhile; true when it succeeded.
bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return false;
    p.closeWriteChannel();
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 15000) || p.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

bool cli(const QString &action)
{
    return run(QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark-cli"), {action});
}

// One key through the compositor's virtual keyboard, as the user's keyboard sends it.
bool key(const QString &name)
{
    return run(QStringLiteral("wtype"), {QStringLiteral("-k"), name});
}

// Every output as the compositor shows it, saved as <build>/screenshots/<name>.png (the first)
// and <name>-2.png ... (the others).
void waylandScreenshot(const QString &name)
{
    const auto outputs = captureWaylandOutputs();
    if (!outputs)
        return;
    QDir().mkpath(QStringLiteral(WORDLARK_BINARY_DIR "/screenshots"));
    for (qsizetype i = 0; i < outputs->size(); ++i)
        outputs->at(i).image.save(QStringLiteral(WORDLARK_BINARY_DIR "/screenshots/%1%2.png")
                                      .arg(name, i == 0 ? QString() : QStringLiteral("-%1").arg(i + 1)));
}

// The virtual pointer helper (tests/platform/helpers/virtual_pointer.cpp).
class VirtualPointer
{
public:
    QSize layout{1600, 1000}; // the outputs' union, which absolute moves are relative to

    ~VirtualPointer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
    }
    bool start()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(helperPath(QStringLiteral("wordlark_virtual_pointer")));
        return m_process.waitForStarted(5000) && answer() == "ready";
    }
    bool send(const QByteArray &line)
    {
        m_process.write(line + '\n');
        return answer() == "ok";
    }
    bool moveTo(QPoint p)
    {
        return send(QStringLiteral("move %1 %2 %3 %4")
                        .arg(p.x())
                        .arg(p.y())
                        .arg(layout.width())
                        .arg(layout.height())
                        .toLatin1());
    }

private:
    QByteArray answer()
    {
        if (!QTest::qWaitFor([this] { return m_process.canReadLine(); }, 5000))
            return {};
        return m_process.readLine().trimmed();
    }
    QProcess m_process;
};

} // namespace

class TestSwayOcr : public PickAppTest
{
    Q_OBJECT

private:
    std::unique_ptr<ReceiverProcess> field;
    VirtualPointer pointer;

    ScreenTextReader *reader() const { return app->screenText(); }

    // The receiver floating at `place`, holding the sentence in large type.
    bool placeField(QRect place)
    {
        if (!run(QStringLiteral("swaymsg"),
                 {QStringLiteral("[app_id=\"wordlark-receiver\"] floating enable, resize set %1 %2, "
                                 "move absolute position %3 %4")
                      .arg(place.width())
                      .arg(place.height())
                      .arg(place.x())
                      .arg(place.y())}))
            return false;
        return QTest::qWaitFor(
            [&] {
                const std::optional<QList<QRect>> windows = swayVisibleWindows();
                return windows && windows->contains(place);
            },
            5000);
    }

    // Runs the action as a sway binding would, until the picker is up over every screen and
    // holds the keyboard.
    bool startPicking()
    {
        if (!cli(QStringLiteral("pick-ocr")))
            return false;
        const bool up = QTest::qWaitFor(
            [this] {
                if (!reader()->picking() || !reader()->inputGrabbed())
                    return false;
                for (QWindow *w : reader()->overlays())
                    if (!viewable(w))
                        return false;
                return true;
            },
            10000);
        if (!up)
            qWarning("picker not up: picking %d, grabbed %d", reader()->picking(), reader()->inputGrabbed());
        return up;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
        QVERIFY(prepareHome(&answer));
        app = std::make_unique<Application>();
        QString why;
        QCOMPARE(app->claimRemoteControl(&why), RemoteControl::Claim::Owned);
        QVERIFY(app->start());
        field = std::make_unique<ReceiverProcess>(ReceiverProcess::Kind::WaylandTextField);
        QVERIFY(field->start());
        QCOMPARE(field->request(QStringLiteral("picture 22")), QStringLiteral("ok"));
        QCOMPARE(field->request(QStringLiteral("set ") + QString::fromLatin1(sentence.toUtf8().toBase64())),
                 QStringLiteral("ok"));
    }

    void init() { QVERIFY(hidePick()); }

    void cleanup()
    {
        // The first output back at its own scale, for the cases after a scaled one.
        if (QGuiApplication::primaryScreen()->geometry() != QRect(0, 0, 1600, 1000)) {
            QVERIFY(hidePick());
            QVERIFY(run(QStringLiteral("swaymsg"), {QStringLiteral("output HEADLESS-1 scale 1")}));
            QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::primaryScreen()->geometry() == QRect(0, 0, 1600, 1000), 10000);
            pointer.layout = QSize(1600, 1000);
        }
    }

    void cleanupTestCase()
    {
        field.reset();
        app.reset();
    }

    // The picker covers the output the still came from, with the native window in it; the
    // keyboard alone takes the window under the pointer (first arrow), Enter reads it, and the
    // pick window shows the sentence with its translation.
    void keyboardTakesTheWindowUnderThePointer()
    {
        // Where the X pointer last was: sway moves it only over Xwayland windows.
        const QPoint pointer = QCursor::pos();
        const QRect place(std::max(0, pointer.x() - 100), std::max(0, pointer.y() - 40), 520, 110);
        QVERIFY(placeField(place));
        QVERIFY(field->activate());
        QVERIFY(startPicking());
        QCOMPARE(reader()->overlays().size(), QGuiApplication::screens().size());
        for (QWindow *w : reader()->overlays())
            QVERIFY(w->geometry() == w->screen()->geometry());
        QVERIFY(key(QStringLiteral("Right")));
        QTest::qWait(150); // the overlay has drawn the outline
        waylandScreenshot(QStringLiteral("ocr-sway-picker"));
        QVERIFY(key(QStringLiteral("Return")));
        QTRY_VERIFY_WITH_TIMEOUT(!reader()->picking(), 5000);
        QVERIFY(pickSettled(15000));
        QCOMPARE(controller()->source(), sentence);
        QCOMPARE(wl::test::bodyName(controller()->body()), QStringLiteral("result"));
        QTest::qWait(350);
        waylandScreenshot(QStringLiteral("ocr-sway-pick"));
    }

    // Esc leaves nothing on screen, shows no pop-up, and the field keeps the keyboard.
    void escapeLeavesNothing()
    {
        QVERIFY(field->activate());
        const qsizetype asked = service->requests().size();
        QVERIFY(startPicking());
        QVERIFY(key(QStringLiteral("Escape")));
        QTRY_VERIFY_WITH_TIMEOUT(!reader()->picking(), 5000);
        QTRY_VERIFY(reader()->overlays().isEmpty());
        QTest::qWait(300); // a pop-up would have been asked for by now
        QVERIFY(!controller()->isShow());
        QCOMPARE(service->requests().size(), asked);
        QTRY_VERIFY_WITH_TIMEOUT(
            [] {
                const std::optional<SwayFocusedWindow> focused = swayFocusedWindow();
                return focused && !focused->xwayland;
            }(),
            5000);
    }

    // The pointer (a virtual one: headless sway has none): a drag over the sentence reads it.
    void pointerDragReadsTheRegion()
    {
        QVERIFY(pointer.start());
        const QRect place(200, 200, 520, 110);
        QVERIFY(placeField(place));
        QVERIFY(field->activate());
        QVERIFY(startPicking());
        const QPoint from = place.topLeft() + QPoint(2, 2), to = place.topLeft() + QPoint(400, 60);
        QVERIFY(pointer.moveTo(from));
        QTRY_VERIFY_WITH_TIMEOUT(QCursor::pos() == from, 5000);
        QVERIFY(pointer.send("down"));
        QVERIFY(pointer.moveTo((from + to) / 2));
        QVERIFY(pointer.moveTo(to));
        QTRY_VERIFY_WITH_TIMEOUT(QCursor::pos() == to, 5000);
        QTest::qWait(150); // the overlay has drawn the last move
        waylandScreenshot(QStringLiteral("ocr-sway-drag"));
        QVERIFY(pointer.send("up"));
        QTRY_VERIFY_WITH_TIMEOUT(!reader()->picking(), 5000);
        QVERIFY(pickSettled(15000));
        QCOMPARE(controller()->source(), sentence);
    }

    // A right click cancels, as on X11.
    void rightClickCancels()
    {
        QVERIFY(field->activate());
        QVERIFY(startPicking());
        QVERIFY(pointer.moveTo(QPoint(800, 700)));
        QVERIFY(pointer.send("right"));
        QTRY_VERIFY_WITH_TIMEOUT(!reader()->picking(), 5000);
        QTRY_VERIFY(reader()->overlays().isEmpty());
        QTest::qWait(300);
        QVERIFY(!controller()->isShow());
    }

    // A scaled output (2 pixels a point): the picker covers it in points, and the text is
    // read from the output's own pixels (the size label counts them: ocr-sway-scaled.png).
    void scaledOutput()
    {
        QVERIFY(run(QStringLiteral("swaymsg"), {QStringLiteral("output HEADLESS-1 scale 2")}));
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::primaryScreen()->geometry() == QRect(0, 0, 800, 500), 10000);
        const QRect place(100, 100, 520, 110);
        QVERIFY(placeField(place));
        QVERIFY(field->activate());
        pointer.layout = QSize(800, 500);
        QVERIFY(pointer.moveTo(QPoint(700, 450)));
        QVERIFY(startPicking());
        QCOMPARE(reader()->overlays().size(), 1);
        QCOMPARE(reader()->overlays().first()->geometry(), QRect(0, 0, 800, 500));
        QVERIFY(pointer.moveTo(place.topLeft() + QPoint(50, 30)));
        QTRY_VERIFY_WITH_TIMEOUT(QCursor::pos() == place.topLeft() + QPoint(50, 30), 5000);
        QVERIFY(key(QStringLiteral("Right")));
        QTest::qWait(150);
        waylandScreenshot(QStringLiteral("ocr-sway-scaled"));
        QVERIFY(key(QStringLiteral("Return")));
        QTRY_VERIFY_WITH_TIMEOUT(!reader()->picking(), 5000);
        QVERIFY(pickSettled(15000));
        QCOMPARE(controller()->source(), sentence);
    }

    // A second output beside the first: the picker covers both, each window full screen on
    // its own output, and a window on the second is read from that output's still.
    void secondOutput()
    {
        QVERIFY(run(QStringLiteral("swaymsg"), {QStringLiteral("create_output")}));
        QVERIFY(
            run(QStringLiteral("swaymsg"), {QStringLiteral("output HEADLESS-2 resolution 1024x768 position 1600 0")}));
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::screens().size() == 2, 10000);
        const QRect place(1700, 100, 520, 110);
        QVERIFY(placeField(place));
        QVERIFY(field->activate());
        // sway puts the pointer in the middle of a window it focuses on another output; the
        // compositor draws it into the still (no hardware cursor here).
        pointer.layout = QSize(2624, 1000);
        QVERIFY(pointer.moveTo(QPoint(2400, 600)));
        QVERIFY(startPicking());
        QCOMPARE(reader()->overlays().size(), 2);
        // sway shows each picker window over its own output.
        QTRY_VERIFY_WITH_TIMEOUT(
            [] {
                const std::optional<QList<QRect>> shown = swayVisibleWindows();
                if (!shown)
                    return false;
                for (QScreen *s : QGuiApplication::screens())
                    if (!shown->contains(s->geometry()))
                        return false;
                return true;
            }(),
            5000);
        const QPoint over = place.topLeft() + QPoint(50, 30);
        QVERIFY(pointer.moveTo(over));
        QTRY_VERIFY_WITH_TIMEOUT(QCursor::pos() == over, 5000);
        QTest::qWait(150);
        waylandScreenshot(QStringLiteral("ocr-sway-two-outputs"));
        QVERIFY(key(QStringLiteral("Right")));
        QVERIFY(key(QStringLiteral("Return")));
        QTRY_VERIFY_WITH_TIMEOUT(!reader()->picking(), 5000);
        QVERIFY(pickSettled(15000));
        QCOMPARE(controller()->source(), sentence);
    }
};

QTEST_MAIN(TestSwayOcr)
#include "tst_sway_ocr.moc"
