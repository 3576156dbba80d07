// The whole application natively on a Wayland desktop that places windows itself and offers
// neither data control nor a virtual keyboard (headless weston, as GNOME), the user having
// chosen Qt's Wayland platform although Xwayland is there. What cannot work is said where the
// user meets it: the pick window says the selection cannot be read; the settings page and
// the first-start notice say that no key is grabbed and that the desktop places the panels.
#include "app/Application.h"
#include "app/RemoteControl.h"
#include "app/WaylandSession.h"
#include "app/WindowShell.h"
#include "host/Host.h"
#include "support/PickAppTest.h"
#include "support/PickBodyName.h"
#include "support/QuickItems.h"
#include "support/X11Checks.h"
#include "views/pick/PickController.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

using namespace wl;
using namespace wl::test;

namespace {

bool cli(const QString &action)
{
    QProcess p;
    p.start(QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark-cli"), {action});
    return p.waitForStarted(5000) && QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 15000)
        && p.exitCode() == 0;
}

CannedReply answer(const SeenRequest &r)
{
    return appleOrTranslation(r, QStringLiteral("一个测试。"));
}

} // namespace

class TestWestonNativeApp : public PickAppTest
{
    Q_OBJECT

private:
    QQuickWindow *launcher() const { return app->shell().window(QStringLiteral("main")); }

private Q_SLOTS:
    void initTestCase()
    {
        // The user's own choice of platform holds although an X server answers.
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        QVERIFY(qEnvironmentVariableIsEmpty("SWAYSOCK"));
        QVERIFY(prepareHome(&answer));
        app = std::make_unique<Application>();
        QString why;
        QCOMPARE(app->claimRemoteControl(&why), RemoteControl::Claim::Owned);
        QVERIFY(app->start());
    }

    void cleanupTestCase() { app.reset(); }

    // No data control: the pick window comes up and says so, with its help.
    void pickSaysTheSelectionCannotBeRead()
    {
        QVERIFY(cli(QStringLiteral("pick-translate")));
        QTRY_VERIFY_WITH_TIMEOUT(viewable(pick()) && controller()->isShow(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(wl::test::bodyName(controller()->body()), QStringLiteral("permission"), 10000);
        QVERIFY(item("pickPermission")->isVisible());
        QVERIFY(hidePick());
    }

    // The settings page's "快捷键" section: no key is grabbed, and the desktop places the pick
    // window.
    void settingsPageSaysWhatCannotWork()
    {
        QVERIFY(cli(QStringLiteral("settings")));
        QTRY_VERIFY_WITH_TIMEOUT(viewable(launcher()), 10000);
        QQuickItem *note = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((note = findItem(launcher()->contentItem(), QLatin1String("waylandNoteText"))), 10000);
        QVERIFY2(note->property("text").toString().contains(QStringLiteral("不经 Xwayland")),
                 qPrintable(note->property("text").toString()));
        QQuickItem *placement = findItem(launcher()->contentItem(), QLatin1String("placementNote"));
        QVERIFY(placement);
        QTRY_VERIFY(placement->isVisible());
        QVERIFY(cli(QStringLiteral("toggle")));
        QTRY_VERIFY_WITH_TIMEOUT(!viewable(launcher()), 10000);
    }

    // The first-start notice says both too.
    void firstStartNoticeSaysWhatCannotWork()
    {
        std::unique_ptr<QWidget> notice(WaylandSession::showNoticeOnce(app->host().settingsStore(), true));
        auto *box = qobject_cast<QMessageBox *>(notice.get());
        QVERIFY(box);
        QVERIFY2(box->text().contains(QStringLiteral("不经 Xwayland")), qPrintable(box->text()));
        QVERIFY2(box->text().contains(QStringLiteral("此桌面不允许程序摆放自己的窗口")), qPrintable(box->text()));
    }
};

int main(int argc, char **argv)
{
    WaylandSession::choosePlatform();
    QApplication application(argc, argv);
    TestWestonNativeApp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_weston_native_app.moc"
