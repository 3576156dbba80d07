// The whole application in a Wayland session (headless sway): the panels on Xwayland, the
// actions run through wordlark-cli as a sway binding runs them, the selection made in a
// native Wayland text field, the keys pressed through the compositor's virtual keyboard, the
// result typed back into the field or put on the clipboard (read with wl-paste).
#include "app/Application.h"
#include "app/RemoteControl.h"
#include "app/WindowShell.h"
#include "assistant/FrontEnd.h"
#include "assistant/HostChannel.h"
#include "assistant/PickStore.h"
#include "engine/LookupTypes.h"
#include "platform/wayland/SwayIpc.h"
#include "support/PickAppTest.h"
#include "support/PickBodyName.h"
#include "support/QuickItems.h"
#include "support/ReceiverProcess.h"
#include "support/SwaySession.h"
#include "support/X11Checks.h"
#include "views/pick/PickController.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

using namespace wl;
using namespace wl::test;

namespace {

// Canned answers of the lookup service: one word with explanations, a translation for every
// sentence.
CannedReply answer(const SeenRequest &r)
{
    return appleOrTranslation(r, QStringLiteral("这是 café 👍🏽 测试。"));
}

} // namespace

class TestSwayApp : public PickAppTest
{
    Q_OBJECT

private:
    std::unique_ptr<ReceiverProcess> field;

    QQuickWindow *launcher() const { return app->shell().window(QStringLiteral("main")); }

    // The field holds `text` with `selected` selected and offered as the primary selection
    // (as a mouse selection offers it), and has the keyboard.
    bool prepareField(const QString &text, const QString &selected) { return selectInField(*field, text, selected); }

    // Runs the pick action as a sway binding would, until the pop-up is up and settled.
    bool summon(const QString &action)
    {
        if (!cli(action))
            return false;
        return pickSettled();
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
        QVERIFY(!pick()->isVisible());
    }

    void init() { QVERIFY(hidePick()); }

    void cleanup()
    {
        // The field back to a tiled window over the whole screen.
        run(QStringLiteral("swaymsg"), {QStringLiteral("[app_id=\"wordlark-receiver\"] floating disable")});
    }

    void cleanupTestCase()
    {
        field.reset();
        app.reset();
    }

    // `wordlark-cli toggle` from a native Wayland window: the launcher comes up with the
    // keyboard; again: it goes away and the field has the keyboard back.
    void toggleGivesTheLauncherTheKeyboard()
    {
        QVERIFY(field->activate());
        QVERIFY(cli(QStringLiteral("toggle")));
        QTRY_VERIFY_WITH_TIMEOUT(viewable(launcher()), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(focusIn(launcher()), 10000);
        // Keys typed now reach the launcher's search field, not the Wayland field.
        QVERIFY(field->request(QStringLiteral("set ")) == QLatin1String("ok"));
        QVERIFY(keys({QStringLiteral("hi")}));
        QQuickItem *input = findItem(launcher()->contentItem(), QLatin1String("first-focus"));
        QVERIFY(input);
        QTRY_COMPARE_WITH_TIMEOUT(input->property("text").toString(), QStringLiteral("hi"), 5000);
        QCOMPARE(field->text(), QByteArray());
        QVERIFY(cli(QStringLiteral("toggle")));
        QTRY_VERIFY_WITH_TIMEOUT(!viewable(launcher()), 10000);
    }

    // A word selected in the Wayland field: captured through the primary selection, its
    // explanations shown; the user's clipboard is untouched by the capture.
    void wordSelectedInAWaylandFieldIsExplained()
    {
        QVERIFY(run(QStringLiteral("wl-copy"), {QStringLiteral("the user's clipboard")}));
        QTRY_VERIFY_WITH_TIMEOUT(clipboardContents().contains(QStringLiteral("text/plain")), 5000);
        const QMap<QString, QByteArray> before = clipboardContents();
        QVERIFY(prepareField(QStringLiteral("an apple a day"), QStringLiteral("apple")));
        QVERIFY(summon(QStringLiteral("pick-translate")));
        QCOMPARE(wl::test::bodyName(controller()->body()), QStringLiteral("explanations"));
        QVERIFY(askedFor(*service, QStringLiteral("apple")));
        QCOMPARE(app->frontEnd(QStringLiteral("pick"))->pick()->explains().value(0).definitions,
                 QStringList({QStringLiteral("苹果"), QStringLiteral("苹果树")}));
        QVERIFY(item("pickExplanations")->isVisible());
        QCOMPARE(clipboardContents(), before);
    }

    // The pointer's place is unknown over a native window: the pop-up comes up in the middle
    // of the window that has the keyboard (not where sway puts new windows), on the screen.
    void pickComesUpOverTheFocusedWaylandWindow_data()
    {
        QTest::addColumn<QRect>("field");
        QTest::addColumn<bool>("fits"); // whether the pop-up fits at the middle of the field
        QTest::newRow("top right") << QRect(1000, 100, 400, 200) << true;
        QTest::newRow("bottom left") << QRect(40, 700, 300, 200) << true;
        QTest::newRow("bottom right corner") << QRect(1380, 860, 220, 140) << false;
    }
    void pickComesUpOverTheFocusedWaylandWindow()
    {
        QFETCH(QRect, field);
        QFETCH(bool, fits);
        QVERIFY(run(QStringLiteral("swaymsg"),
                    {QStringLiteral("[app_id=\"wordlark-receiver\"] floating enable, resize set %1 %2, "
                                    "move absolute position %3 %4")
                         .arg(field.width())
                         .arg(field.height())
                         .arg(field.x())
                         .arg(field.y())}));
        QVERIFY(prepareField(QStringLiteral("an apple a day"), QStringLiteral("apple")));
        // sway reports the new place only once the receiver has taken its new size.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const std::optional<wl::SwayFocusedWindow> focused = wl::swayFocusedWindow();
                return focused && focused->rect == field;
            }(),
            5000);
        QVERIFY(summon(QStringLiteral("pick-translate")));
        const QRect screen = pick()->screen()->geometry();
        if (fits)
            QTRY_COMPARE_WITH_TIMEOUT(pick()->position(), field.center() + QPoint(5, 5), 3000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(pick()->x() > screen.width() / 2 && pick()->y() > screen.height() / 2, 3000);
        QTest::qWait(200); // any later move by the compositor has come
        // sway centres the window again whenever its size changes; the pop-up goes back to its
        // place at once (the check waits for that, never for a fixed time alone).
        if (fits)
            QTRY_COMPARE_WITH_TIMEOUT(pick()->position(), field.center() + QPoint(5, 5), 3000);
        QVERIFY2(screen.contains(pick()->geometry()),
                 qPrintable(QStringLiteral("pick at %1,%2 size %3x%4")
                                .arg(pick()->x())
                                .arg(pick()->y())
                                .arg(pick()->width())
                                .arg(pick()->height())));
    }

    // A sentence: translated; Enter types the answer into the Wayland field in place of the
    // selection, every character exact.
    void enterTypesTheResultIntoTheWaylandField()
    {
        QVERIFY(prepareField(QStringLiteral("This is a test sentence."), QStringLiteral("This is a test sentence.")));
        QVERIFY(summon(QStringLiteral("pick-translate")));
        QCOMPARE(wl::test::bodyName(controller()->body()), QStringLiteral("result"));
        const QString expected = QStringLiteral("这是 café 👍🏽 测试。");
        QTRY_COMPARE(resultText(), expected);
        QTRY_VERIFY_WITH_TIMEOUT(focusIn(pick()), 10000);
        QTRY_VERIFY(item("pickResultArea")->hasActiveFocus());
        QVERIFY(keys({QStringLiteral("-k"), QStringLiteral("Return")}));
        QTRY_VERIFY_WITH_TIMEOUT(!viewable(pick()), 10000);
        QCOMPARE(QString::fromUtf8(field->waitForText(expected.toUtf8())), expected);
    }

    // Esc puts the answer on the clipboard (for Wayland programs too) and hides the pop-up.
    void escapePutsTheResultOnTheClipboard()
    {
        QVERIFY(
            prepareField(QStringLiteral("Copy this sentence please."), QStringLiteral("Copy this sentence please.")));
        QVERIFY(summon(QStringLiteral("pick-translate")));
        const QString expected = QStringLiteral("这是 café 👍🏽 测试。");
        QTRY_COMPARE(resultText(), expected);
        QTRY_VERIFY_WITH_TIMEOUT(focusIn(pick()), 10000);
        QVERIFY(keys({QStringLiteral("-k"), QStringLiteral("Escape")}));
        QTRY_VERIFY_WITH_TIMEOUT(!viewable(pick()), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(
            QString::fromUtf8(run(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")}).value_or("<none>")),
            expected, 5000);
    }
};

QTEST_MAIN(TestSwayApp)
#include "tst_sway_app.moc"
