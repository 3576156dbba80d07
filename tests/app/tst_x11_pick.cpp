// The pick pop-up in the whole application on a real X server: text selected in another
// application (a Qt text field in its own process), the pick shortcuts typed with XTEST, the
// answers from a loopback lookup service named in the settings file, the result typed back
// into the field or put on the clipboard.
#include "app/Application.h"
#include "app/WindowShell.h"
#include "assistant/FrontEnd.h"
#include "assistant/HostChannel.h"
#include "assistant/PickStore.h"
#include "assistant/SettingShortcuts.h"
#include "engine/LookupTypes.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Keyboard.h"
#include "support/OffThread.h"
#include "support/PickAppTest.h"
#include "support/PickBodyName.h"
#include "support/QuickItems.h"
#include "support/ReceiverProcess.h"
#include "support/X11Checks.h"
#include "views/pick/PickController.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>

using namespace wl;
using namespace wl::test;

namespace {

// Canned answers of the lookup service: one word with explanations, translations of
// sentences, and a polish that changes two words.
CannedReply answer(const SeenRequest &r)
{
    const QString query = askedText(r);
    const bool polish = QUrl(QString::fromUtf8(r.target)).path().endsWith(QLatin1String("/polish"));
    if (query == QLatin1String("A very long passage.")) {
        QString longer;
        while (longer.size() < 2100)
            longer += QStringLiteral("这是一段很长的译文，用来把弹出窗口撑得比屏幕还高。");
        return serviceReply(translationBody(longer));
    }
    if (query == QLatin1String("A slow sentence.") && !polish) {
        CannedReply reply = serviceReply(translationBody(QStringLiteral("一个慢句子。")));
        reply.delayMs = 1500;
        return reply;
    }
    if (query == QLatin1String("The service fails on this.")) {
        CannedReply reply = serviceReply({});
        reply.status = 500;
        reply.body = "overloaded";
        return reply;
    }
    if (query == QLatin1String("apple"))
        return serviceReply(appleBody());
    if (polish) {
        QString better = query;
        better.replace(QLatin1String("has"), QLatin1String("have"))
            .replace(QLatin1String(" a apple"), QLatin1String(" an apple"));
        return serviceReply(translationBody(better));
    }
    return serviceReply(translationBody(QStringLiteral("这是一个测试句子。")));
}

} // namespace

class TestX11Pick : public PickAppTest
{
    Q_OBJECT

private:
    std::unique_ptr<ReceiverProcess> field;

    bool key(const QString &keys) { return xdotool({QStringLiteral("key"), keys}); }

    // The field holds `text` with all of it selected (or none when `select` is false), and
    // has the keyboard.
    bool prepareField(const QString &text, bool select = true)
    {
        if (field->request(QStringLiteral("set ") + QString::fromLatin1(text.toUtf8().toBase64()))
            != QLatin1String("ok"))
            return false;
        if (field->request(QStringLiteral("select 0 %1").arg(select ? text.size() : 0)) != QLatin1String("ok"))
            return false;
        return field->activate();
    }

    // Whether the copy icon's tip is open.
    bool copyTipOpen() const
    {
        for (QQuickItem *child : item("pickCopyIcon")->childItems())
            if (child->property("opened").toBool())
                return true;
        return false;
    }

    // Presses `keys` with the pointer at `at` until the pop-up is up with its content settled.
    bool summon(const QString &keys, QPoint at = QPoint(420, 300))
    {
        if (!xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}))
            return false;
        if (!key(keys))
            return false;
        return pickSettled();
    }

    void shot(const QString &name)
    {
        QTest::qWait(350); // the fade-in is over
        screenshot(name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(prepareHome(&answer));

        app = std::make_unique<Application>();
        QVERIFY(app->start());
        field = std::make_unique<ReceiverProcess>(ReceiverProcess::Kind::QtTextField);
        QVERIFY(field->start());
        QTRY_VERIFY_WITH_TIMEOUT(
            !app->frontEnd(QStringLiteral("main"))->shortcuts()->registered(SettingShortcuts::PickPolish).isEmpty(),
            10000);
        QVERIFY(!pick()->isVisible());
    }

    void init() { QVERIFY(hidePick()); }

    void cleanupTestCase()
    {
        field.reset();
        app.reset();
    }

    // A selected word: its explanations next to the pointer, without copy or paste icons, and
    // the field keeps the keyboard until the pop-up takes it.
    void wordShowsExplanationsNextToThePointer()
    {
        QVERIFY(prepareField(QStringLiteral("apple")));
        QVERIFY(summon(QStringLiteral("ctrl+alt+c"), QPoint(420, 300)));
        QCOMPARE(pick()->position(), QPoint(425, 305));
        QCOMPARE(wl::test::bodyName(controller()->body()), QStringLiteral("explanations"));
        // The very first pop-up already asks the service the settings name, not the built-in
        // dictionary.
        QVERIFY(askedFor(*service, QStringLiteral("apple")));
        QCOMPARE(app->frontEnd(QStringLiteral("pick"))->pick()->explains().value(0).definitions,
                 QStringList({QStringLiteral("苹果"), QStringLiteral("苹果树")}));
        QVERIFY(item("pickExplanations")->isVisible());
        QVERIFY(!item("pickCopyIcon")->isVisible());
        shot(QStringLiteral("pick-word"));
        // Enter with no result area: the keyboard goes back, nothing is typed.
        QTRY_VERIFY(focusIn(pick()));
        QVERIFY(key(QStringLiteral("Return")));
        QTRY_VERIFY(!viewable(pick()));
        QTRY_VERIFY(activeWindow() == field->windowId());
        QCOMPARE(field->text(), QByteArray("apple"));
    }

    // A sentence: translated, edited in the pop-up, typed back into the field with Enter.
    void editedResultTypedBackWithEnter()
    {
        const QString sentence = QStringLiteral("This is a test sentence.");
        QVERIFY(prepareField(sentence));
        QVERIFY(summon(QStringLiteral("ctrl+alt+c")));
        QCOMPARE(wl::test::bodyName(controller()->body()), QStringLiteral("result"));
        QTRY_VERIFY(focusIn(pick()));
        QTRY_VERIFY(item("pickResultArea")->hasActiveFocus());
        QVERIFY(
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral(" OK")}));
        const QString edited = QStringLiteral("这是一个测试句子。 OK");
        QTRY_COMPARE(resultText(), edited);
        shot(QStringLiteral("pick-sentence-edited"));
        QVERIFY(key(QStringLiteral("Return")));
        QTRY_VERIFY(!viewable(pick()));
        // The selection was replaced by exactly the edited text, typed into the field.
        QCOMPARE(QString::fromUtf8(field->waitForText(edited.toUtf8())), edited);
        QCOMPARE(activeWindow(), field->windowId());
    }

    // The service address changed in the stored settings (as the settings page writes them):
    // the next pop-up asks the new service at once.
    void serviceChangeTakesEffectOnTheNextShow()
    {
        LoopbackHttpServer other(
            [](const SeenRequest &) { return serviceReply(translationBody(QStringLiteral("另一个服务的回答"))); });
        HostChannel &host = app->frontEnd(QStringLiteral("main"))->host();
        const auto point = [&](const QString &url) {
            return QCoro::waitFor(
                       host.storeSet(QStringLiteral(".settings"), QStringLiteral("setting.service.url"), url))
                       .has_value()
                && QCoro::waitFor(host.storeSave(QStringLiteral(".settings"))).has_value();
        };
        QVERIFY(point(other.url(QStringLiteral("/api/v2"))));
        QVERIFY(prepareField(QStringLiteral("Ask the other service.")));
        QVERIFY(summon(QStringLiteral("ctrl+alt+c")));
        QVERIFY(askedFor(other, QStringLiteral("Ask the other service.")));
        QVERIFY(!askedFor(*service, QStringLiteral("Ask the other service.")));
        QTRY_COMPARE(resultText(), QStringLiteral("另一个服务的回答"));
        QVERIFY(key(QStringLiteral("ctrl+alt+c")));
        QTRY_VERIFY(!viewable(pick()));
        // And back: the next pop-up follows again.
        QVERIFY(point(service->url(QStringLiteral("/api/v1"))));
        QVERIFY(prepareField(QStringLiteral("Back to the first.")));
        QVERIFY(summon(QStringLiteral("ctrl+alt+c")));
        QVERIFY(askedFor(*service, QStringLiteral("Back to the first.")));
        QTRY_COMPARE(resultText(), QStringLiteral("这是一个测试句子。"));
    }

    // A failing lookup: the failure line names the text and the error. A desktop that does not
    // let us read the selection (a Wayland session): the permission notice, nothing looked up.
    void failureLineAndPermissionNotice()
    {
        QVERIFY(prepareField(QStringLiteral("The service fails on this.")));
        QVERIFY(summon(QStringLiteral("ctrl+alt+c")));
        QCOMPARE(wl::test::bodyName(controller()->body()), QStringLiteral("failure"));
        QVERIFY(item("pickFailure")
                    ->property("text")
                    .toString()
                    .startsWith(QStringLiteral("🥱 文本: The service fails on this., err: Error: ")));
        shot(QStringLiteral("pick-failure"));
        QVERIFY(key(QStringLiteral("ctrl+alt+c")));
        QTRY_VERIFY(!viewable(pick()));

        const int asked = int(service->requests().size());
        const QByteArray session = qgetenv("XDG_SESSION_TYPE");
        const bool hadSession = qEnvironmentVariableIsSet("XDG_SESSION_TYPE");
        qputenv("XDG_SESSION_TYPE", "wayland");
        const bool summoned = summon(QStringLiteral("ctrl+alt+c"));
        if (hadSession)
            qputenv("XDG_SESSION_TYPE", session);
        else
            qunsetenv("XDG_SESSION_TYPE");
        QVERIFY(summoned);
        QCOMPARE(wl::test::bodyName(controller()->body()), QStringLiteral("permission"));
        QVERIFY(item("pickPermission")->isVisible());
        QCOMPARE(pick()->size(), QSize(205, 165));
        QCOMPARE(int(service->requests().size()), asked);
        shot(QStringLiteral("pick-permission"));
    }

    // Esc puts the edited text on the clipboard and hides the pop-up.
    void escapeCopiesTheEditedText()
    {
        QVERIFY(prepareField(QStringLiteral("Copy this sentence please.")));
        QVERIFY(summon(QStringLiteral("ctrl+alt+c")));
        QTRY_VERIFY(item("pickResultArea")->hasActiveFocus());
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("BackSpace")}));
        const QString edited = QStringLiteral("这是一个测试句子");
        QTRY_COMPARE(resultText(), edited);
        // The copy icon's tip, a second after the pointer came to rest on it.
        const QPoint icon = item("pickCopyIcon")->mapToGlobal(QPointF(11, 11)).toPoint();
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(icon.x()), QString::number(icon.y())}));
        QTRY_VERIFY_WITH_TIMEOUT(copyTipOpen(), 5000);
        shot(QStringLiteral("pick-copy-tip"));
        // The paste icon's tip, at the panel's right edge, is whole inside the panel.
        const QPoint pasteIcon = item("pickPasteIcon")->mapToGlobal(QPointF(11, 11)).toPoint();
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(pasteIcon.x()), QString::number(pasteIcon.y())}));
        const auto pasteTip = [this]() -> QQuickItem * {
            for (QQuickItem *i : pick()->findChildren<QQuickItem *>(QStringLiteral("tipBubbleText")))
                if (i->isVisible() && i->property("text").toString() == QStringLiteral("键入到输入框 (Enter)"))
                    return i;
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(pasteTip() && pasteTip()->opacity() > 0, 5000);
        QTest::qWait(200);
        const QRectF panel = item("pickPanel")->mapRectToScene(item("pickPanel")->boundingRect());
        const QRectF bubble = pasteTip()->parentItem()->mapRectToScene(pasteTip()->parentItem()->boundingRect());
        QVERIFY2(panel.contains(bubble),
                 qPrintable(QStringLiteral("tip %1,%2 %3x%4 outside the panel %5,%6 %7x%8")
                                .arg(bubble.x())
                                .arg(bubble.y())
                                .arg(bubble.width())
                                .arg(bubble.height())
                                .arg(panel.x())
                                .arg(panel.y())
                                .arg(panel.width())
                                .arg(panel.height())));
        shot(QStringLiteral("pick-paste-tip"));
        QVERIFY(key(QStringLiteral("Escape")));
        QTRY_VERIFY(!viewable(pick()));
        QTRY_COMPARE_WITH_TIMEOUT(
            QString::fromUtf8(offThread([] { return selectionData(QStringLiteral("UTF8_STRING")); })), edited, 5000);
        QTRY_COMPARE(activeWindow(), field->windowId());
    }

    // Shift+Ctrl+V polishes: the added words are marked.
    void polishMarksTheChanges()
    {
        QVERIFY(prepareField(QStringLiteral("She has a apple and he has a pear.")));
        QVERIFY(summon(QStringLiteral("ctrl+alt+v")));
        QCOMPARE(app->frontEnd(QStringLiteral("pick"))->pick()->model(), QStringLiteral("polish"));
        QCOMPARE(wl::test::bodyName(controller()->body()), QStringLiteral("result"));
        QTRY_COMPARE(resultText(), QStringLiteral("She have an apple and he have a pear."));
        const auto added = [this] {
            QString words;
            for (const ResultRun &r : controller()->resultRuns()->rows())
                if (r.added)
                    words += QLatin1Char(' ') + r.text;
            return words.simplified();
        };
        // The marks are made off the UI thread and come a moment after the text.
        QTRY_COMPARE(added(), QStringLiteral("have an have"));
        shot(QStringLiteral("pick-polish"));
        QVERIFY(key(QStringLiteral("ctrl+alt+v"))); // pressed again: hides
        QTRY_VERIFY(!viewable(pick()));
    }

    // A mode switch while the translation still loads: the polish comes up with the caret at
    // the end of its text (it was drawn a line below until the first key).
    void modeSwitchWhileLoadingPutsTheCaretAtTheEnd()
    {
        QVERIFY(prepareField(QStringLiteral("A slow sentence.")));
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("420"), QStringLiteral("300")}));
        QVERIFY(key(QStringLiteral("ctrl+alt+c")));
        PickStore *store = app->frontEnd(QStringLiteral("pick"))->pick();
        QTRY_VERIFY(viewable(pick()) && store->loading());
        QQuickItem *polish = item("pickModePolish");
        const QPoint at =
            pick()->mapToGlobal(polish->mapToScene(QPointF(polish->width() / 2, polish->height() / 2)).toPoint());
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}));
        QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
        QTRY_COMPARE(store->model(), QStringLiteral("polish"));
        QTRY_VERIFY_WITH_TIMEOUT(
            !store->loading() && wl::test::bodyName(controller()->body()) == QLatin1String("result"), 10000);
        QTRY_COMPARE(resultText(), QStringLiteral("A slow sentence."));
        QQuickItem *edit = item("pickResultArea");
        QTRY_VERIFY(edit->hasActiveFocus());
        // At the end of the one line of text, also once the window has grown to fit it.
        QQuickItem *caret = item("pickResultCaret");
        QVERIFY(caret);
        const auto caretAtEnd = [&] {
            QRectF end;
            QMetaObject::invokeMethod(edit, "positionToRectangle", Q_RETURN_ARG(QRectF, end),
                                      Q_ARG(int, edit->property("length").toInt()));
            return end.y() == 0 && caret->position() == edit->mapToItem(caret->parentItem(), end.topLeft())
                && caret->height() == end.height();
        };
        QTRY_VERIFY(caretAtEnd());
        QTest::qWait(300);
        QVERIFY2(
            caretAtEnd(),
            qPrintable(
                QStringLiteral("caret at %1,%2, text %3 tall").arg(caret->x()).arg(caret->y()).arg(edit->height())));
        shot(QStringLiteral("pick-mode-switch-caret"));
        QVERIFY(key(QStringLiteral("Escape")));
        QTRY_VERIFY(!viewable(pick()));
    }

    // Nothing selected: the empty notice at the smallest size.
    void nothingSelectedShowsTheNotice()
    {
        QVERIFY(prepareField(QStringLiteral("nothing selected"), false));
        offThread([] {
            clearSelection("PRIMARY");
            return 0;
        });
        QVERIFY(summon(QStringLiteral("ctrl+alt+c")));
        QCOMPARE(wl::test::bodyName(controller()->body()), QStringLiteral("empty"));
        QCOMPARE(pick()->size(), QSize(205, 165));
        shot(QStringLiteral("pick-empty"));
    }

    // Wherever the pointer is, the pop-up is whole on the monitor under it (on the pointer's
    // other side near an edge) and takes the keyboard. Two monitors side by side.
    void popUpStaysWholeOnThePointersMonitor_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QString>("shotName");
        QTest::newRow("bottom-right corner") << QPoint(1277, 797) << "pick-edge-corner";
        QTest::newRow("right edge") << QPoint(1275, 300) << "pick-edge-right";
        QTest::newRow("bottom edge") << QPoint(300, 797) << "";
        QTest::newRow("second monitor, bottom-right corner") << QPoint(2300, 765) << "pick-second-monitor-corner";
        QTest::newRow("second monitor, by the first") << QPoint(1283, 400) << "";
    }
    void popUpStaysWholeOnThePointersMonitor()
    {
        QFETCH(QPoint, pointer);
        QFETCH(QString, shotName);
        QScreen *monitor = QGuiApplication::screenAt(pointer);
        QVERIFY(monitor);
        if (QGuiApplication::screens().size() < 2)
            QSKIP("the X server has one monitor (WORDLARK_X11_MONITORS sets two)");
        const QRect area = monitor->availableGeometry();
        QVERIFY(prepareField(QStringLiteral("Keep me on the screen.")));
        QVERIFY(summon(QStringLiteral("ctrl+alt+c"), pointer));
        QCOMPARE(wl::test::bodyName(controller()->body()), QStringLiteral("result"));
        QTRY_VERIFY2(area.contains(pick()->geometry()),
                     qPrintable(QStringLiteral("%1,%2 %3x%4")
                                    .arg(pick()->x())
                                    .arg(pick()->y())
                                    .arg(pick()->width())
                                    .arg(pick()->height())));
        // Beside the pointer, not over it.
        QVERIFY(!pick()->geometry().contains(pointer));
        QTRY_VERIFY(focusIn(pick()));
        QTRY_VERIFY(item("pickResultArea")->hasActiveFocus());
        if (!shotName.isEmpty())
            shot(shotName);
        QVERIFY(key(QStringLiteral("ctrl+alt+c")));
        QTRY_VERIFY(!viewable(pick()));
    }

    // A translation taller than the monitor: the window stops at the monitor's height and
    // the result scrolls inside it; the caret at the end is in view, the wheel scrolls up.
    void longResultIsCappedAndScrolls()
    {
        const QPoint pointer(300, 200);
        const QRect area = QGuiApplication::screenAt(pointer)->availableGeometry();
        QVERIFY(prepareField(QStringLiteral("A very long passage.")));
        QVERIFY(summon(QStringLiteral("ctrl+alt+c"), pointer));
        QTRY_VERIFY(item("pickResultArea")->hasActiveFocus());
        QQuickItem *scroll = item("pickScroll");
        QVERIFY(scroll);
        QTRY_VERIFY(pick()->height() == area.height());
        QVERIFY(area.contains(pick()->geometry()));
        QVERIFY(scroll->property("contentHeight").toReal() > scroll->height() + 500);
        // The caret sits at the end of the text: scrolled to the bottom.
        QTRY_VERIFY(scroll->property("contentY").toReal() > 0);
        const qreal atEnd = scroll->property("contentY").toReal();
        QCOMPARE(atEnd, scroll->property("contentHeight").toReal() - scroll->height());
        shot(QStringLiteral("pick-long-result"));
        const QPoint inside = pick()->geometry().center();
        QVERIFY(
            xdotool({QStringLiteral("mousemove"), QString::number(inside.x()), QString::number(inside.y()),
                     QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("3"), QStringLiteral("4")}));
        QTRY_VERIFY(scroll->property("contentY").toReal() < atEnd);
        QVERIFY(key(QStringLiteral("Escape")));
        QTRY_VERIFY(!viewable(pick()));
    }

    // A pinned pop-up that lost the keyboard gets it back with a click: typing lands in the
    // result, Enter types it back. Unpinned, the next loss of the keyboard hides it.
    void clickGivesAPinnedPopUpTheKeyboard()
    {
        QVERIFY(prepareField(QStringLiteral("Pin and click back.")));
        QVERIFY(summon(QStringLiteral("ctrl+alt+c")));
        QTRY_VERIFY(focusIn(pick()));
        const auto doubleClickMark = [this] {
            const QPoint mark = item("pickMark")->mapToGlobal(QPointF(8, 8)).toPoint();
            return xdotool({QStringLiteral("mousemove"), QString::number(mark.x()), QString::number(mark.y()),
                            QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                            QStringLiteral("1")});
        };
        QVERIFY(doubleClickMark());
        QTRY_VERIFY(controller()->pinned());
        QVERIFY(field->activate());
        QTRY_VERIFY(!focusIn(pick()));
        QTest::qWait(300);
        QVERIFY(viewable(pick()));
        const QPoint text =
            item("pickResultArea")->mapToGlobal(QPointF(item("pickResultArea")->width() - 4, 8)).toPoint();
        QVERIFY(clickAt(text));
        QTRY_VERIFY(focusIn(pick()));
        QTRY_VERIFY(item("pickResultArea")->hasActiveFocus());
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("End"), QStringLiteral("Q"), QStringLiteral("Q")}));
        QTRY_VERIFY(resultText().endsWith(QStringLiteral("QQ")));
        QCOMPARE(field->text(), QByteArray("Pin and click back."));

        // Unpinned: a click elsewhere hides it.
        QVERIFY(doubleClickMark());
        QTRY_VERIFY(!controller()->pinned());
        QTRY_VERIFY(focusIn(pick()));
        QVERIFY(field->activate());
        QTRY_VERIFY(!viewable(pick()));
    }

    // The shortcut's keys as a macro tool sends them (all in one burst), or with the letter
    // let go of only after the modifiers: the copy way still reads the selection, once every
    // key of the shortcut is up (while its letter is down, its grab takes every key).
    void shortcutKeysInAnyOrderStillCopy_data()
    {
        QTest::addColumn<int>("letterHeldMs");
        QTest::newRow("one burst") << 0;
        QTest::newRow("letter let go of last") << 400;
    }
    void shortcutKeysInAnyOrderStillCopy()
    {
        QFETCH(int, letterHeldMs);
        const QString sentence = QStringLiteral("Keys in one burst, held %1.").arg(letterHeldMs);
        QVERIFY(prepareField(sentence));
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("420"), QStringLiteral("300")}));
        auto x = X11Connection::open();
        QVERIFY(x.has_value());
        X11Keyboard kb(**x);
        QVERIFY(kb.load());
        const xcb_keycode_t ctrl = kb.keycodeFor(0xffe3), alt = kb.keycodeFor(0xffe9), c = kb.keycodeFor('c');
        QVERIFY(ctrl && alt && c);
        for (xcb_keycode_t k : {ctrl, alt, c})
            kb.press(k);
        if (letterHeldMs > 0) {
            for (xcb_keycode_t k : {alt, ctrl})
                kb.release(k);
            QVERIFY((*x)->sync());
            QTest::qWait(letterHeldMs);
            kb.release(c);
        } else {
            for (xcb_keycode_t k : {c, alt, ctrl})
                kb.release(k);
        }
        QVERIFY((*x)->sync());
        QTRY_VERIFY_WITH_TIMEOUT(viewable(pick()) && controller()->isShow()
                                     && !app->frontEnd(QStringLiteral("pick"))->pick()->loading(),
                                 10000);
        QCOMPARE(wl::test::bodyName(controller()->body()), QStringLiteral("result"));
        QVERIFY(askedFor(*service, sentence));
        QVERIFY(key(QStringLiteral("ctrl+alt+c")));
        QTRY_VERIFY(!viewable(pick()));
    }

    // A click into another window hides an unpinned pop-up and keeps a pinned one.
    void clickElsewhereHidesUnlessPinned()
    {
        for (bool pinned : {false, true}) {
            QVERIFY(prepareField(QStringLiteral("Click elsewhere now.")));
            QVERIFY(summon(QStringLiteral("ctrl+alt+c")));
            QTRY_VERIFY(focusIn(pick()));
            if (pinned) {
                const QPoint mark = item("pickMark")->mapToGlobal(QPointF(8, 8)).toPoint();
                QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(mark.x()), QString::number(mark.y()),
                                 QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                                 QStringLiteral("1")}));
                QTRY_VERIFY(controller()->pinned());
                shot(QStringLiteral("pick-pinned"));
            }
            // A point of the field the pop-up does not cover.
            const QRect popup = pick()->geometry();
            QPoint inField;
            for (int x = 20; x < 600 && inField.isNull(); x += 40)
                for (int y = 20; y < 300 && inField.isNull(); y += 40) {
                    QProcess p;
                    p.start(QStringLiteral("xdotool"),
                            {QStringLiteral("mousemove"), QStringLiteral("--window"),
                             QString::number(field->windowId()), QString::number(x), QString::number(y),
                             QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
                    p.waitForFinished();
                    const QStringList out = QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char('\n'));
                    const QPoint at(out.value(0).section(QLatin1Char('='), 1).toInt(),
                                    out.value(1).section(QLatin1Char('='), 1).toInt());
                    if (!popup.adjusted(-5, -5, 5, 5).contains(at))
                        inField = at;
                }
            QVERIFY(!inField.isNull());
            QVERIFY(clickAt(inField));
            QTRY_VERIFY(!focusIn(pick()));
            if (pinned) {
                QTest::qWait(400);
                QVERIFY(viewable(pick()));
            } else {
                QTRY_VERIFY(!viewable(pick()));
            }
        }
    }
};

QTEST_MAIN(TestX11Pick)
#include "tst_x11_pick.moc"
