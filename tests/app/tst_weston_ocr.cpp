// "截图取词" on a Wayland desktop without screencopy (headless weston, as GNOME and KDE
// Plasma): the still comes from the desktop portal's Screenshot (a fake portal on the session
// bus), the region picker shows it on Xwayland and is driven with the keyboard; the user's
// cancel, a picture the portal names badly, and a desktop with no portal at all.
#include "app/Application.h"
#include "app/RemoteControl.h"
#include "app/WindowShell.h"
#include "assistant/FrontEnd.h"
#include "assistant/HostChannel.h"
#include "platform/wayland/WaylandScreencopy.h"
#include "screentext/ScreenTextReader.h"
#include "support/FakePortalProcess.h"
#include "support/PickAppTest.h"
#include "support/PickBodyName.h"
#include "support/ReceiverProcess.h"
#include "support/TextPicture.h"
#include "support/X11Checks.h"
#include "views/pick/PickController.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace wl;
using namespace wl::test;

namespace {

const QString sentence = QStringLiteral("Reading is good for you.");

CannedReply answer(const SeenRequest &r)
{
    return appleOrTranslation(r, QStringLiteral("读书对你有好处。"));
}

bool cli(const QString &action)
{
    QProcess p;
    p.start(QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark-cli"), {action});
    // Keep the application's event loop turning: the command talks to it.
    return p.waitForStarted(5000) && QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 15000)
        && p.exitCode() == 0;
}

using FakePortal = wl::test::FakePortalProcess;

} // namespace

class TestWestonOcr : public PickAppTest
{
    Q_OBJECT

private:
    std::unique_ptr<FakePortal> portal;

    ScreenTextReader *reader() const { return app->screenText(); }

    // A picture of the whole desktop as the portal writes it, the sentence around `at`.
    QString writeDesktopPicture(QPoint at)
    {
        QRect desktop;
        for (QScreen *s : QGuiApplication::screens())
            desktop = desktop.united(s->geometry());
        QImage picture(desktop.size(), QImage::Format_RGB32);
        picture.fill(QColor(0x30, 0x30, 0x30));
        const QImage text = textPicture({sentence}, latinFont, 16, false);
        QRect box(QPoint(0, 0), text.size());
        box.moveCenter(at - desktop.topLeft());
        QPainter(&picture).drawImage(box.topLeft(), text);
        const QString path = QDir(home->path()).filePath(QStringLiteral("Screenshot.png"));
        return picture.save(path) ? path : QString();
    }

    bool waitForPicker()
    {
        return QTest::qWaitFor(
            [this] {
                if (!reader()->picking() || !reader()->inputGrabbed())
                    return false;
                for (QWindow *w : reader()->overlays())
                    if (!viewable(w))
                        return false;
                return true;
            },
            10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(!waylandOffersScreencopy()); // the desktop this test stands for
        QVERIFY(prepareHome(&answer));
        app = std::make_unique<Application>();
        QString why;
        QCOMPARE(app->claimRemoteControl(&why), RemoteControl::Claim::Owned);
        QVERIFY(app->start());
    }

    void init() { QVERIFY(hidePick()); }

    void cleanupTestCase()
    {
        portal.reset();
        app.reset();
    }

    // No screencopy and no portal: the pop-up says what this desktop lacks.
    void noWayToCaptureSaysSo()
    {
        QVERIFY(cli(QStringLiteral("pick-ocr")));
        QVERIFY(pickSettled(15000));
        QVERIFY(!reader()->picking());
        QCOMPARE(wl::test::bodyName(controller()->body()), QStringLiteral("failure"));
        QVERIFY2(controller()->error().contains(QStringLiteral("桌面门户")), qPrintable(controller()->error()));
        portal = std::make_unique<FakePortal>();
        QVERIFY(!portal->next(QStringLiteral("ready")).isEmpty());
    }

    // The portal's picture, frozen and dimmed on the screen; the keyboard places a rectangle
    // around the pointer and Enter reads it; the user's screenshot file stays.
    void portalPictureIsReadWithTheKeyboard()
    {
        const QString path = writeDesktopPicture(QCursor::pos());
        QVERIFY(!path.isEmpty());
        QVERIFY(portal->answerWith("screenshot 0 " + QUrl::fromLocalFile(path).toEncoded()));
        QVERIFY(cli(QStringLiteral("pick-ocr")));
        QVERIFY(!portal->next(QStringLiteral("screenshot ")).isEmpty());
        QVERIFY(waitForPicker());
        for (QWindow *w : reader()->overlays())
            QCOMPARE(w->geometry(), w->screen()->geometry());
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Right")}));
        QTest::qWait(150);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_VERIFY_WITH_TIMEOUT(!reader()->picking(), 5000);
        QVERIFY(pickSettled(15000));
        QCOMPARE(controller()->source(), sentence);
        QVERIFY(QFile::exists(path));
    }

    // The user says no in the portal's dialog: nothing on screen, no pop-up.
    void cancelledInThePortalLeavesNothing()
    {
        QVERIFY(portal->answerWith("screenshot 1"));
        const qsizetype asked = service->requests().size();
        QVERIFY(cli(QStringLiteral("pick-ocr")));
        QVERIFY(!portal->next(QStringLiteral("screenshot ")).isEmpty());
        QTest::qWait(500); // a picker or pop-up would be up by now
        QVERIFY(!reader()->picking());
        QVERIFY(reader()->overlays().isEmpty());
        QVERIFY(!controller()->isShow());
        QCOMPARE(service->requests().size(), asked);
    }

    // A picture the portal names badly: the pop-up says the capture failed, and why.
    void badPictureSaysSo_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("web address") << QByteArray("screenshot 0 https://example.com/shot.png");
        QTest::newRow("missing file") << QByteArray("screenshot 0 file:///nonexistent/shot.png");
        QTest::newRow("failed") << QByteArray("screenshot 2");
    }
    void badPictureSaysSo()
    {
        QFETCH(QByteArray, answer);
        QVERIFY(portal->answerWith(answer));
        QVERIFY(cli(QStringLiteral("pick-ocr")));
        QVERIFY(pickSettled(15000));
        QVERIFY(!reader()->picking());
        QCOMPARE(wl::test::bodyName(controller()->body()), QStringLiteral("failure"));
        QVERIFY2(controller()->error().startsWith(QStringLiteral("截图取词失败：")), qPrintable(controller()->error()));
    }
};

QTEST_MAIN(TestWestonOcr)
#include "tst_weston_ocr.moc"
