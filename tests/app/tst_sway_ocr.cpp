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

// The whole output as the compositor shows it, saved as <build>/screenshots/<name>.png.
void waylandScreenshot(const QString &name)
{
    const auto outputs = captureWaylandOutputs();
    if (!outputs || outputs->isEmpty())
        return;
    QDir().mkpath(QStringLiteral(WORDLARK_BINARY_DIR "/screenshots"));
    outputs->first().image.save(QStringLiteral(WORDLARK_BINARY_DIR "/screenshots/%1.png").arg(name));
}

} // namespace

class TestSwayOcr : public PickAppTest
{
    Q_OBJECT

private:
    std::unique_ptr<ReceiverProcess> field;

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
};

QTEST_MAIN(TestSwayOcr)
#include "tst_sway_ocr.moc"
