// The whole application on a Wayland desktop that offers neither data control nor a virtual
// keyboard (headless weston, as GNOME): the panels on Xwayland, no native window with the
// keyboard. The pick window says that the selection cannot be read here, and a result that
// no way can type is left on the clipboard, the pick window saying so; into an X11 program
// the result is typed through Xwayland.
#include "app/Application.h"
#include "app/RemoteControl.h"
#include "app/WindowShell.h"
#include "assistant/FrontEnd.h"
#include "assistant/HostChannel.h"
#include "assistant/PickStore.h"
#include "platform/wayland/WaylandBackends.h"
#include "support/PickBodyName.h"
#include "support/QuickItems.h"
#include "support/ReceiverProcess.h"
#include "support/TempHome.h"
#include "support/X11Checks.h"
#include "views/pick/PickController.h"

#include <QDir>
#include <QGuiApplication>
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
    // Keep the application's event loop turning: the command talks to it.
    return p.waitForStarted(5000) && QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 15000)
        && p.exitCode() == 0;
}

// The clipboard's text as an independent X11 client (xclip) reads it; the event loop keeps
// turning meanwhile, since this process may be the owner that answers.
QString clipboardText()
{
    QProcess p;
    p.start(QStringLiteral("xclip"),
            {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-target"),
             QStringLiteral("UTF8_STRING")});
    if (!p.waitForStarted(5000) || !QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 5000)) {
        p.kill();
        p.waitForFinished(1000);
        return QStringLiteral("<no answer>");
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestWestonApp : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempHome> home;
    std::unique_ptr<Application> app;

    QQuickWindow *pick() const { return app->shell().window(QStringLiteral("pick")); }
    PickController *controller() const { return item("pickApp")->property("controller").value<PickController *>(); }
    QQuickItem *item(const char *name) const { return findItem(pick()->contentItem(), QLatin1String(name)); }
    bool shown(const char *name) const
    {
        QQuickItem *i = item(name);
        return i && i->isVisible();
    }
    void shot(const QString &name) const
    {
        QDir().mkpath(QStringLiteral(WORDLARK_BINARY_DIR "/screenshots"));
        pick()->grabWindow().save(QStringLiteral(WORDLARK_BINARY_DIR "/screenshots/weston-%1.png").arg(name));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // The desktop this test stands for.
        const WaylandCapabilities caps = probeWaylandCapabilities();
        QVERIFY(caps.connected);
        QVERIFY(!caps.dataControl);
        QVERIFY(!caps.virtualKeyboard);
        home = std::make_unique<TempHome>();
        app = std::make_unique<Application>();
        QString why;
        QCOMPARE(app->claimRemoteControl(&why), RemoteControl::Claim::Owned);
        QVERIFY(app->start());
        QVERIFY(!pick()->isVisible());
    }

    void cleanupTestCase() { app.reset(); }

    // `wordlark-cli pick-translate`: the pop-up comes up and says this desktop does not let
    // the selection be read, with the button to the help on it; nothing is looked up.
    void pickSaysTheSelectionCannotBeRead()
    {
        QVERIFY(cli(QStringLiteral("pick-translate")));
        QTRY_VERIFY_WITH_TIMEOUT(viewable(pick()) && controller()->isShow(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(wl::test::bodyName(controller()->body()), QStringLiteral("permission"), 10000);
        QTRY_VERIFY(shown("pickPermission"));
        QVERIFY(shown("pickOpenSettings"));
        QVERIFY(visibleText(item("pickPermission"), QStringLiteral("此桌面不允许读取选中的文本")));
        shot(QStringLiteral("permission"));
        app->frontEnd(QStringLiteral("pick"))->host().emitEvent(QStringLiteral("global_pick_hide"));
        QTRY_VERIFY_WITH_TIMEOUT(!viewable(pick()), 10000);
    }

    // Enter on a result where nothing can type it: the text is left on the clipboard, which
    // X11 and Wayland programs alike read, and the pop-up comes back to say so.
    void resultThatCannotBeTypedIsLeftOnTheClipboard()
    {
        clearSelection("CLIPBOARD");
        QVERIFY(cli(QStringLiteral("pick-translate")));
        QTRY_VERIFY_WITH_TIMEOUT(viewable(pick()) && controller()->isShow(), 10000);
        QTRY_VERIFY(!app->frontEnd(QStringLiteral("pick"))->pick()->loading());
        const QString text = QStringLiteral("这是 café 👍🏽 测试。");
        // What Enter does in the result area, with this text in it.
        QMetaObject::invokeMethod(controller(), "pasteResult", Q_ARG(QVariant, QVariant(text)));
        QTRY_COMPARE_WITH_TIMEOUT(wl::test::bodyName(controller()->body()), QStringLiteral("notTyped"), 15000);
        QCOMPARE(controller()->property("pasteProblem").toString(), QStringLiteral("no_way"));
        QTRY_VERIFY_WITH_TIMEOUT(viewable(pick()) && shown("pickNotTyped"), 10000);
        QVERIFY(visibleText(item("pickNotTyped"), QStringLiteral("此桌面不允许向其他程序键入文字")));
        QVERIFY(visibleText(item("pickNotTyped"), QStringLiteral("结果已复制到剪贴板，请在目标窗口中按 Ctrl+V 粘贴")));
        QTRY_COMPARE_WITH_TIMEOUT(clipboardText(), text, 5000);
        shot(QStringLiteral("not-typed"));
        app->frontEnd(QStringLiteral("pick"))->host().emitEvent(QStringLiteral("global_pick_hide"));
        QTRY_VERIFY_WITH_TIMEOUT(!viewable(pick()), 10000);
    }

    // Enter while an X11 program has the keyboard: typed through Xwayland, every character
    // exact, and nothing is said about it.
    void resultIsTypedIntoAnXwaylandWindow()
    {
        ReceiverProcess field(ReceiverProcess::Kind::QtTextField);
        QVERIFY(field.start());
        const QString text = QStringLiteral("这是 café 👍🏽 测试。");
        QMetaObject::invokeMethod(controller(), "pasteResult", Q_ARG(QVariant, QVariant(text)));
        QCOMPARE(QString::fromUtf8(field.waitForText(text.toUtf8(), 15000)), text);
        QTest::qWait(200);
        QVERIFY(controller()->property("pasteProblem").toString().isEmpty());
        QVERIFY(!viewable(pick()));
    }
};

QTEST_MAIN(TestWestonApp)
#include "tst_weston_app.moc"
