// The whole application natively on Wayland: headless sway without Xwayland, so no X server
// at all. The platform is chosen as the process entry chooses it; the panels are native
// windows that sway floats and moves on request; the actions run through wordlark-cli as a
// sway binding runs them; a word selected in a native text field is captured, its answer
// shown next to that field, typed back with Enter or copied with Esc.
#include "app/Application.h"
#include "app/RemoteControl.h"
#include "app/WaylandSession.h"
#include "app/WindowShell.h"
#include "assistant/FrontEnd.h"
#include "assistant/PickStore.h"
#include "host/Host.h"
#include "platform/WindowPlace.h"
#include "platform/wayland/SwayIpc.h"
#include "platform/wayland/WaylandClient.h"
#include "support/PickAppTest.h"
#include "support/PickBodyName.h"
#include "support/QuickItems.h"
#include "support/ReceiverProcess.h"
#include "support/SwaySession.h"
#include "support/X11Checks.h"
#include "views/pick/PickController.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

#include <memory>
#include <unistd.h>

using namespace wl;
using namespace wl::test;

namespace {

const QString kAnswer = QStringLiteral("这是 café 👍🏽 测试。");

CannedReply answer(const SeenRequest &r)
{
    return appleOrTranslation(r, kAnswer);
}

bool sway(const QString &command)
{
    return run(QStringLiteral("swaymsg"), {command}).has_value();
}

// Where sway shows this process's window titled `title` (its rect in layout coordinates),
// and whether it floats there; nothing when sway has no such window.
struct SwayWindow {
    QRect rect;
    bool floating = false;
    bool sticky = false;
};
std::optional<SwayWindow> findIn(const QJsonObject &node, const QString &title, bool floating)
{
    if (node.value(QLatin1String("pid")).toInteger() == qint64(::getpid())
        && node.value(QLatin1String("name")).toString() == title) {
        const QJsonObject r = node.value(QLatin1String("rect")).toObject();
        return SwayWindow{QRect(r.value(QLatin1String("x")).toInt(), r.value(QLatin1String("y")).toInt(),
                                r.value(QLatin1String("width")).toInt(), r.value(QLatin1String("height")).toInt()),
                          floating, node.value(QLatin1String("sticky")).toBool()};
    }
    for (const char *key : {"nodes", "floating_nodes"})
        for (const QJsonValue &child : node.value(QLatin1String(key)).toArray())
            if (auto hit = findIn(child.toObject(), title, floating || QLatin1String(key) == "floating_nodes"))
                return hit;
    return std::nullopt;
}
std::optional<SwayWindow> swayWindow(const QWindow *window)
{
    const std::optional<QByteArray> tree =
        run(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
    if (!tree)
        return std::nullopt;
    return findIn(QJsonDocument::fromJson(*tree).object(), window->title(), false);
}

QString describe(const std::optional<SwayWindow> &w)
{
    if (!w)
        return QStringLiteral("not in sway's tree");
    return QStringLiteral("%1,%2 %3x%4%5%6")
        .arg(w->rect.x())
        .arg(w->rect.y())
        .arg(w->rect.width())
        .arg(w->rect.height())
        .arg(w->floating ? QStringLiteral(" floating") : QStringLiteral(" tiled"))
        .arg(w->sticky ? QStringLiteral(" sticky") : QString());
}

bool fieldHasKeyboard()
{
    auto client = WaylandClient::open();
    return client && (*client)->activeAppId().value_or(QString()) == QLatin1String("wordlark-receiver");
}

// Saves the whole output as sway shows it (grim) in $WORDLARK_SCREENSHOT_DIR, when set: the
// session's user may not write to the build folder.
void grimShot(const QString &name)
{
    const QString dir = qEnvironmentVariable("WORDLARK_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QTest::qWait(400); // the fade-in is over
    run(QStringLiteral("grim"), {dir + QStringLiteral("/%1.png").arg(name)});
}

} // namespace

class TestSwayNativeApp : public PickAppTest
{
    Q_OBJECT

private:
    std::unique_ptr<ReceiverProcess> field;

    QQuickWindow *launcher() const { return app->shell().window(QStringLiteral("main")); }

    // The field holds `text` with `selected` selected and offered as the primary selection,
    // and has the keyboard.
    bool prepareField(const QString &text, const QString &selected) { return selectInField(*field, text, selected); }

    bool summon(const QString &action) { return cli(action) && pickSettled(); }

    // The field floats at `rect` and sway reports it there. The command is sent again while
    // the field is elsewhere: a client that commits its old size after sway's configure (seen
    // under load with the field already floating at that place) leaves sway with that size.
    bool placeField(const QRect &rect)
    {
        const QString command = QStringLiteral("[app_id=\"wordlark-receiver\"] floating enable, resize set %1 %2, "
                                               "move absolute position %3 %4, focus")
                                    .arg(rect.width())
                                    .arg(rect.height())
                                    .arg(rect.x())
                                    .arg(rect.y());
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (!sway(command))
                return false;
            if (QTest::qWaitFor(
                    [&] {
                        const std::optional<SwayFocusedWindow> focused = swayFocusedWindow();
                        return focused && focused->rect == rect;
                    },
                    1000))
                return true;
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // No X server and no X connection of any kind: Qt runs on its Wayland plugin.
        QVERIFY(qEnvironmentVariableIsEmpty("DISPLAY"));
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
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
        sway(QStringLiteral("workspace number 1"));
        sway(QStringLiteral("[app_id=\"wordlark-receiver\"] floating disable"));
    }

    void cleanupTestCase()
    {
        field.reset();
        app.reset();
    }

    // `wordlark-cli toggle`: the launcher comes up floating over the field with the keyboard;
    // again: it goes away and the field has the keyboard back.
    void toggleGivesTheLauncherTheKeyboard()
    {
        QVERIFY(field->activate());
        QVERIFY(cli(QStringLiteral("toggle")));
        QTRY_VERIFY_WITH_TIMEOUT(viewable(launcher()), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(focusIn(launcher()), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(swayWindow(launcher()).value_or(SwayWindow{}).floating, 5000);
        const std::optional<SwayWindow> shown = swayWindow(launcher());
        QVERIFY2(shown && shown->sticky, qPrintable(describe(shown)));
        QVERIFY(field->request(QStringLiteral("set ")) == QLatin1String("ok"));
        QVERIFY(keys({QStringLiteral("hi")}));
        QQuickItem *input = findItem(launcher()->contentItem(), QLatin1String("first-focus"));
        QVERIFY(input);
        QTRY_COMPARE_WITH_TIMEOUT(input->property("text").toString(), QStringLiteral("hi"), 5000);
        QCOMPARE(field->text(), QByteArray());
        grimShot(QStringLiteral("native-launcher"));
        QVERIFY(cli(QStringLiteral("toggle")));
        QTRY_VERIFY_WITH_TIMEOUT(!viewable(launcher()), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(fieldHasKeyboard(), 5000);
    }

    // A word selected in the field: captured through the primary selection, its explanations
    // shown in the pop-up, which sway floats in the middle of the field, on the screen.
    void pickComesUpOverTheFocusedField_data()
    {
        QTest::addColumn<QRect>("fieldRect");
        QTest::addColumn<bool>("fits"); // whether the pop-up fits at the middle of the field
        QTest::newRow("top right") << QRect(1000, 100, 400, 200) << true;
        QTest::newRow("bottom right corner") << QRect(1380, 860, 220, 140) << false;
    }
    void pickComesUpOverTheFocusedField()
    {
        QFETCH(QRect, fieldRect);
        QFETCH(bool, fits);
        QVERIFY(placeField(fieldRect));
        QVERIFY(prepareField(QStringLiteral("an apple a day"), QStringLiteral("apple")));
        QVERIFY(summon(QStringLiteral("pick-translate")));
        QCOMPARE(wl::test::bodyName(controller()->body()), QStringLiteral("explanations"));
        QVERIFY(askedFor(*service, QStringLiteral("apple")));
        QVERIFY(item("pickExplanations")->isVisible());
        const QRect screen = pick()->screen()->geometry();
        // What sway shows, not what Qt was asked for.
        if (fits)
            QTRY_COMPARE_WITH_TIMEOUT(swayWindow(pick()).value_or(SwayWindow{}).rect.topLeft(),
                                      fieldRect.center() + QPoint(5, 5), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(swayWindow(pick()).value_or(SwayWindow{}).rect.size() == pick()->size(), 5000);
        const std::optional<SwayWindow> shown = swayWindow(pick());
        QVERIFY2(shown && shown->floating && screen.contains(shown->rect), qPrintable(describe(shown)));
        if (!fits)
            QVERIFY2(shown->rect.x() > screen.width() / 2 && shown->rect.y() > screen.height() / 2,
                     qPrintable(describe(shown)));
        grimShot(QStringLiteral("native-pick-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')));
    }

    // The user moved the launcher (a drag is the compositor's doing): it keeps that place
    // when shown again, and that is the place the app knows.
    void launcherMovedByTheUserKeepsItsPlace()
    {
        QVERIFY(field->activate());
        QVERIFY(cli(QStringLiteral("toggle")));
        QTRY_VERIFY_WITH_TIMEOUT(focusIn(launcher()), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(swayWindow(launcher()).value_or(SwayWindow{}).floating, 5000);
        const QPoint dropped(333, 222);
        QVERIFY(sway(swayWindowCriteria(::getpid(), launcher()->title())
                     + QStringLiteral(" move absolute position %1 %2").arg(dropped.x()).arg(dropped.y())));
        QVERIFY(cli(QStringLiteral("toggle")));
        QTRY_VERIFY_WITH_TIMEOUT(!viewable(launcher()), 10000);
        QCOMPARE(windowPlace(launcher()), dropped);
        QVERIFY(cli(QStringLiteral("toggle")));
        QTRY_VERIFY_WITH_TIMEOUT(focusIn(launcher()), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(swayWindow(launcher()).value_or(SwayWindow{}).rect.topLeft(), dropped, 5000);
        QTest::qWait(200); // a later move, if any, has come
        QCOMPARE(swayWindow(launcher()).value_or(SwayWindow{}).rect.topLeft(), dropped);
        QVERIFY(cli(QStringLiteral("toggle")));
        QTRY_VERIFY_WITH_TIMEOUT(!viewable(launcher()), 10000);
    }

    // The window with the keyboard is the app's own launcher, and no pointer is known: the
    // pop-up opens where the launcher was last placed, on the screen.
    void pickComesUpAtTheLaunchersPlaceWhenOnlyItHasTheKeyboard_data()
    {
        QTest::addColumn<QPoint>("launcherAt");
        QTest::addColumn<QPoint>("pickAt");
        QTest::newRow("top left") << QPoint(120, 90) << QPoint(125, 95);
        QTest::newRow("right half") << QPoint(900, 300) << QPoint(905, 305);
    }
    void pickComesUpAtTheLaunchersPlaceWhenOnlyItHasTheKeyboard()
    {
        QFETCH(QPoint, launcherAt);
        QFETCH(QPoint, pickAt);
        QVERIFY(placeField(QRect(900, 500, 500, 300)));
        QVERIFY(prepareField(QStringLiteral("an apple a day"), QStringLiteral("apple")));
        QVERIFY(cli(QStringLiteral("toggle")));
        QTRY_VERIFY_WITH_TIMEOUT(focusIn(launcher()), 10000);
        // Moved by the app, as its own placement moves it; sway shows it there.
        placeWindow(launcher(), launcherAt);
        QTRY_COMPARE_WITH_TIMEOUT(swayWindow(launcher()).value_or(SwayWindow{}).rect.topLeft(), launcherAt, 5000);
        QVERIFY(summon(QStringLiteral("pick-translate")));
        QCOMPARE(wl::test::bodyName(controller()->body()), QStringLiteral("explanations"));
        QTRY_COMPARE_WITH_TIMEOUT(swayWindow(pick()).value_or(SwayWindow{}).rect.topLeft(), pickAt, 5000);
        QVERIFY(cli(QStringLiteral("toggle")));
        QTRY_VERIFY_WITH_TIMEOUT(!viewable(launcher()), 10000);
    }

    // A sentence: translated; Enter types the answer into the field in place of the selection,
    // every character exact.
    void enterTypesTheResultIntoTheField()
    {
        QVERIFY(prepareField(QStringLiteral("This is a test sentence."), QStringLiteral("This is a test sentence.")));
        QVERIFY(summon(QStringLiteral("pick-translate")));
        QCOMPARE(wl::test::bodyName(controller()->body()), QStringLiteral("result"));
        QTRY_COMPARE(resultText(), kAnswer);
        QTRY_VERIFY_WITH_TIMEOUT(focusIn(pick()), 10000);
        QTRY_VERIFY(item("pickResultArea")->hasActiveFocus());
        grimShot(QStringLiteral("native-pick-result"));
        QVERIFY(keys({QStringLiteral("-k"), QStringLiteral("Return")}));
        QTRY_VERIFY_WITH_TIMEOUT(!viewable(pick()), 10000);
        QCOMPARE(QString::fromUtf8(field->waitForText(kAnswer.toUtf8())), kAnswer);
    }

    // Esc puts the answer on the clipboard and hides the pop-up; the field has the keyboard.
    void escapePutsTheResultOnTheClipboard()
    {
        QVERIFY(
            prepareField(QStringLiteral("Copy this sentence please."), QStringLiteral("Copy this sentence please.")));
        QVERIFY(summon(QStringLiteral("pick-translate")));
        QTRY_COMPARE(resultText(), kAnswer);
        QTRY_VERIFY_WITH_TIMEOUT(focusIn(pick()), 10000);
        QVERIFY(keys({QStringLiteral("-k"), QStringLiteral("Escape")}));
        QTRY_VERIFY_WITH_TIMEOUT(!viewable(pick()), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(
            QString::fromUtf8(run(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")}).value_or("<none>")),
            kAnswer, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(fieldHasKeyboard(), 5000);
    }

    // 截图取词 needs Xwayland for its region picker, which this run has not: the pop-up says so
    // (no crash, no silent nothing).
    void screenTextSaysWhatItCannotDo()
    {
        QVERIFY(field->activate());
        QVERIFY(cli(QStringLiteral("pick-ocr")));
        QTRY_VERIFY_WITH_TIMEOUT(viewable(pick()) && controller()->isShow(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(wl::test::bodyName(controller()->body()), QStringLiteral("failure"), 10000);
        QVERIFY2(controller()->error().contains(QStringLiteral("Xwayland")), qPrintable(controller()->error()));
    }

    // The settings page's "快捷键" section says that no key is grabbed at all in this run,
    // and gives the lines for sway's configuration; sway places the panels, so no word on
    // placement.
    void settingsPageSaysNoKeyIsGrabbed()
    {
        QVERIFY(cli(QStringLiteral("settings")));
        QTRY_VERIFY_WITH_TIMEOUT(viewable(launcher()), 10000);
        QQuickItem *note = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((note = findItem(launcher()->contentItem(), QLatin1String("waylandNoteText"))), 10000);
        QVERIFY2(note->property("text").toString().contains(QStringLiteral("不经 Xwayland")),
                 qPrintable(note->property("text").toString()));
        QQuickItem *lines = findItem(launcher()->contentItem(), QLatin1String("swayBindings"));
        QVERIFY(lines && lines->isVisible());
        QVERIFY2(lines->property("text").toString().contains(QStringLiteral("exec wordlark-cli pick-translate")),
                 qPrintable(lines->property("text").toString()));
        QQuickItem *placement = findItem(launcher()->contentItem(), QLatin1String("placementNote"));
        QVERIFY(placement && !placement->isVisible());
        grimShot(QStringLiteral("native-settings"));
        QVERIFY(cli(QStringLiteral("toggle")));
        QTRY_VERIFY_WITH_TIMEOUT(!viewable(launcher()), 10000);
    }

    // The first-start notice says that no key is grabbed at all in this run.
    void firstStartNoticeSaysNoKeyIsGrabbed()
    {
        std::unique_ptr<QWidget> notice(WaylandSession::showNoticeOnce(app->host().settingsStore(), true));
        auto *box = qobject_cast<QMessageBox *>(notice.get());
        QVERIFY(box);
        QVERIFY2(box->text().contains(QStringLiteral("不经 Xwayland")), qPrintable(box->text()));
        QVERIFY(box->informativeText().contains(QStringLiteral("wordlark-cli pick-translate")));
    }
};

int main(int argc, char **argv)
{
    // As the process entry does it, before Qt starts.
    WaylandSession::choosePlatform();
    QApplication application(argc, argv);
    TestSwayNativeApp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sway_native_app.moc"
