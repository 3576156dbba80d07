// The pick window's view in-process: the real QML module and stores over a scripted host.
// Each case drives the view as the bus and the user do (events, keys, clicks) and checks what
// is on screen and which host commands went out, in which order.
#include "assistant/FrontEnd.h"
#include "support/FakeHostChannel.h"
#include "support/InProcessPickWindow.h"
#include "support/PickBodyName.h"
#include "support/QuickItems.h"
#include "views/pick/PickController.h"
#include "vocab/VocabNotebook.h"

#include <QColor>
#include <QDir>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <QUrlQuery>

using namespace wl;
using wl::test::FakeHostChannel;

namespace {

const QJsonObject wordAnswer{
    {QStringLiteral("word"),
     QJsonObject{{QStringLiteral("phonetics"), QJsonArray()},
                 {QStringLiteral("explains"),
                  QJsonArray{QJsonObject{{QStringLiteral("part_of_speech"), QStringLiteral("n.")},
                                         {QStringLiteral("definitions"),
                                          QJsonArray{QStringLiteral("苹果"), QStringLiteral("苹果树")}}},
                             QJsonObject{{QStringLiteral("part_of_speech"), QStringLiteral("")},
                                         {QStringLiteral("definitions"), QJsonArray{QStringLiteral("纽约")}}}}}}}};

QJsonObject translation(const QStringList &lines)
{
    QJsonArray out;
    for (const QString &l : lines)
        out.append(QJsonObject{{QStringLiteral("translation"), l}});
    return QJsonObject{{QStringLiteral("translations"), out}};
}

QString body(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString queryOf(const QString &url)
{
    const QUrlQuery q(QUrl(url).query());
    return q.queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded);
}

// The pick window as the app builds it, with its own front end over a fake host.
struct PickWindow : wl::test::InProcessPickWindow {
    // The last call of host command `name`.
    QJsonObject lastArgs(const QString &name) const
    {
        for (auto it = host.calls.crbegin(); it != host.calls.crend(); ++it)
            if (it->name == name)
                return it->args;
        return {};
    }
    QString lastQuery() const
    {
        return queryOf(lastArgs(QStringLiteral("request")).value(QStringLiteral("url")).toString());
    }

    QString state() const { return wl::test::bodyName(controller()->body()); }
    bool shown(const char *name) const
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }

    void selection(const QString &text)
    {
        host.script(QStringLiteral("copy"), [text](const QJsonObject &) { return Result<QJsonValue>(text); });
    }
    void answer(const QJsonObject &o)
    {
        const QString b = body(o);
        host.script(QStringLiteral("request"), [b](const QJsonObject &) { return Result<QJsonValue>(b); });
    }
    int count(const QString &name) const { return int(host.invokeNames().count(name)); }
    // Emits "global_pick_show" and waits until the flow has handed over to the view.
    bool show(const QJsonValue &payload = QJsonValue(QJsonValue::Undefined))
    {
        QSignalSpy resized(controller(), &PickController::resizeRequested);
        host.emitEvent(QStringLiteral("global_pick_show"), payload);
        return resized.wait(5000);
    }
    // The whole window once the fade-in is over, as <build>/screenshots/pick-inproc-NAME.png.
    void shot(QString name) const
    {
        QQuickItem *panel = find("pickPanel");
        if (!QTest::qWaitFor([panel] { return panel->opacity() == 1.0; }, 2000))
            qWarning("pick panel still fading in: screenshot %s taken as it is", qPrintable(name));
        name.replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char(','));
        window->grabWindow().save(QStringLiteral(WORDLARK_BINARY_DIR "/screenshots/pick-inproc-%1.png").arg(name));
    }
    QTextDocument *document() const
    {
        QQuickItem *edit = find("pickResultArea");
        auto *doc = edit ? edit->property("textDocument").value<QQuickTextDocument *>() : nullptr;
        return doc ? doc->textDocument() : nullptr;
    }
    void click(QQuickItem *item, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(window, Qt::LeftButton, mods,
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
};

} // namespace

class TestPickView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
        QDir().mkpath(QStringLiteral(WORDLARK_BINARY_DIR "/screenshots"));
    }

    // What the body shows for each kind of capture and answer, with the icons' conditions and
    // the window's size.
    void bodyStates_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("selected"); // "!" = the capture is refused
        QTest::addColumn<QString>("answer");   // JSON body; "!" = the lookup fails
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("icons");
        QTest::addColumn<bool>("polishButton");
        QTest::addColumn<QString>("line"); // text of the failure line or empty notice
        const QString sentence = body(translation({QStringLiteral("你好，世界。")}));
        // clang-format off
        QTest::newRow("word") << "" << "apple" << body(wordAnswer) << "explanations" << false << false << "";
        QTest::newRow("sentence") << "" << "Hello, world." << sentence << "result" << true << true << "";
        QTest::newRow("nothing selected, translate") << "" << "" << sentence << "empty" << true << true
                                                     << "🥱 选中任意文本以翻译";
        QTest::newRow("nothing selected, polish") << "polish" << "" << sentence << "empty" << true << true
                                                  << "🥱 选中任意文本以润色";
        QTest::newRow("capture refused") << "" << "!" << sentence << "permission" << false << true << "";
        QTest::newRow("lookup fails") << "" << "hello" << "!" << "failure" << true << true
                                      << "🥱 文本: hello, err: Error: request: connection refused";
        QTest::newRow("answer without content") << "" << "hello" << "{}" << "failure" << true << true << "🥱 文本hello";
        // clang-format on
    }
    void bodyStates()
    {
        QFETCH(QString, action);
        QFETCH(QString, selected);
        QFETCH(QString, answer);
        QFETCH(QString, state);
        QFETCH(bool, icons);
        QFETCH(bool, polishButton);
        QFETCH(QString, line);
        PickWindow w;
        QVERIFY(w.window);
        if (selected == QLatin1String("!"))
            w.host.fail(QStringLiteral("copy"), QStringLiteral("app is not trusted"));
        else
            w.selection(selected);
        if (answer == QLatin1String("!"))
            w.host.fail(QStringLiteral("request"), QStringLiteral("request: connection refused"));
        else
            w.host.script(QStringLiteral("request"),
                          [answer](const QJsonObject &) { return Result<QJsonValue>(answer); });

        QJsonObject payload;
        if (!action.isEmpty())
            payload.insert(QStringLiteral("action"), action);
        QVERIFY(w.show(payload));
        QCOMPARE(w.state(), state);
        QCOMPARE(w.shown("pickCopyIcon"), icons);
        QCOMPARE(w.shown("pickPasteIcon"), icons);
        QCOMPARE(w.shown("pickModePolish"), polishButton);
        QCOMPARE(w.shown("pickExplanations"), state == QLatin1String("explanations"));
        QCOMPARE(w.shown("pickResultArea"), state == QLatin1String("result"));
        QCOMPARE(w.shown("pickPermission"), state == QLatin1String("permission"));
        if (state == QLatin1String("failure"))
            QCOMPARE(w.find("pickFailure")->property("text").toString(), line);
        if (state == QLatin1String("empty"))
            QCOMPARE(w.find("pickEmpty")->property("text").toString(), line);
        // Nothing is looked up without a captured text.
        const bool lookedUp = !selected.isEmpty() && selected != QLatin1String("!");
        QCOMPARE(w.count(QStringLiteral("request")), lookedUp ? 1 : 0);
        if (lookedUp)
            QCOMPARE(w.lastQuery(), selected);
        // Show order: smallest size, window placed and shown, then the capture.
        const QStringList names = w.host.invokeNames();
        const auto panelSteps = [&w] {
            QStringList steps;
            for (const QString &n : w.host.invokeNames())
                if (n == QLatin1String("set_pick_pos") || n == QLatin1String("show_spotlight_pick"))
                    steps << n;
            return steps;
        };
        QTRY_COMPARE(panelSteps(),
                     (QStringList{QStringLiteral("set_pick_pos"), QStringLiteral("show_spotlight_pick"),
                                  QStringLiteral("set_pick_pos")}));
        if (action != QLatin1String("copy"))
            QVERIFY(names.indexOf(QStringLiteral("copy")) > names.indexOf(QStringLiteral("set_pick_pos")));
        // A notice keeps the smallest size; content fits the window to itself.
        QTRY_VERIFY(!w.host.calls.isEmpty());
        if (state == QLatin1String("empty") || state == QLatin1String("permission"))
            QCOMPARE(w.host.size, QSizeF(205, 165));
        else
            QTRY_VERIFY(w.host.size.width() >= 205 && w.host.size.width() <= 425);
        w.shot(QString::fromUtf8(QTest::currentDataTag()));
    }

    // Esc copies and Enter types back the result as edited, never markup; with no result area
    // on screen Esc does nothing and Enter only hands the keyboard back and hides.
    void escapeAndEnter_data()
    {
        QTest::addColumn<bool>("word");
        QTest::addColumn<int>("key");
        QTest::newRow("result, Esc") << false << int(Qt::Key_Escape);
        QTest::newRow("result, Enter") << false << int(Qt::Key_Return);
        QTest::newRow("result, keypad Enter") << false << int(Qt::Key_Enter);
        QTest::newRow("explanations, Esc") << true << int(Qt::Key_Escape);
        QTest::newRow("explanations, Enter") << true << int(Qt::Key_Return);
    }
    void escapeAndEnter()
    {
        QFETCH(bool, word);
        QFETCH(int, key);
        PickWindow w;
        QVERIFY(w.window);
        w.selection(word ? QStringLiteral("apple") : QStringLiteral("Good morning"));
        w.answer(word ? wordAnswer : translation({QStringLiteral("早上好"), QStringLiteral("<b>a & b</b>")}));
        QVERIFY(w.show());
        // The focus step ran: the result area has the keyboard with the caret at the end.
        QTRY_COMPARE(w.count(QStringLiteral("focus_spotlight_pick")), 1);
        const bool escape = key == Qt::Key_Escape;
        QString expected;
        if (!word) {
            QQuickItem *edit = w.find("pickResultArea");
            QTRY_VERIFY(edit->hasActiveFocus());
            QCOMPARE(edit->property("cursorPosition").toInt(), edit->property("length").toInt());
            QTRY_COMPARE(w.resultText(), QStringLiteral("早上好\n<b>a & b</b>"));
            QTest::keyClick(w.window, Qt::Key_Exclam, Qt::ShiftModifier);
            QTest::keyClick(w.window, Qt::Key_Exclam, Qt::ShiftModifier);
            expected = QStringLiteral("早上好\n<b>a & b</b>!!");
            QCOMPARE(w.resultText(), expected);
        }
        w.host.calls.clear();
        QTest::keyClick(w.window, Qt::Key(key));
        if (escape) {
            if (word) {
                QTest::qWait(100);
                QVERIFY(w.host.calls.isEmpty());
                QCOMPARE(w.host.state().clipboard, QString());
                return;
            }
            QTRY_COMPARE(w.host.state().clipboard, expected);
            QTRY_VERIFY(w.host.callNames().contains(QStringLiteral("emit global_pick_hide")));
            QCOMPARE(w.fe.global()->notificationText(), QStringLiteral("已复制"));
            QVERIFY(w.fe.global()->notificationShown());
            QCOMPARE(w.count(QStringLiteral("paste")), 0);
        } else {
            QTRY_VERIFY(w.host.callNames().contains(QStringLiteral("emit global_pick_hide")));
            if (!word)
                QTRY_COMPARE(w.count(QStringLiteral("paste")), 1);
            const QStringList names = w.host.callNames();
            const int blur = int(names.indexOf(QStringLiteral("blur_spotlight_pick")));
            const int hide = int(names.indexOf(QStringLiteral("emit global_pick_hide")));
            QVERIFY(blur >= 0 && blur < hide);
            if (word) {
                QTest::qWait(100);
                QCOMPARE(w.count(QStringLiteral("paste")), 0);
            } else {
                QVERIFY(hide < names.indexOf(QStringLiteral("paste")));
                const auto paste = std::find_if(w.host.calls.cbegin(), w.host.calls.cend(),
                                                [](const auto &c) { return c.name == QLatin1String("paste"); });
                QCOMPARE(paste->args.value(QStringLiteral("text")).toString(), expected);
                // Enter typed no line break into the result.
                QCOMPARE(w.resultText(), expected);
            }
            QCOMPARE(w.host.state().clipboard, QString());
        }
        // The hide reaches the view: it fades out, then the window is hidden.
        QTRY_VERIFY(!w.controller()->isShow());
        QTRY_COMPARE(w.count(QStringLiteral("hide_spotlight_pick")), 1);
        // Summoned again at once, the pop-up does not still say "已复制".
        QVERIFY(w.show());
        QVERIFY(!w.fe.global()->notificationShown());
    }

    // Enter's result that could not be typed is never passed off as typed: it waits on the
    // clipboard and the pop-up comes back, without the keyboard, to say so; it goes by itself
    // a while later, and the next pop-up starts without the notice.
    void enterNotTyped_data()
    {
        QTest::addColumn<QString>("pasteError");
        QTest::addColumn<bool>("clipboardFails");
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("what");
        QTest::newRow("no way reaches the window") << QStringLiteral(
            "no_typing_way: this desktop offers no virtual keyboard, and the focused window is no Xwayland window")
                                                   << false << QStringLiteral("此桌面不允许向其他程序键入文字")
                                                   << QStringLiteral(
                                                          "结果已复制到剪贴板，请在目标窗口中按 Ctrl+V 粘贴");
        QTest::newRow("typing failed") << QStringLiteral("wtype failed: broken pipe") << false
                                       << QStringLiteral("未能键入结果：wtype failed: broken pipe")
                                       << QStringLiteral("结果已复制到剪贴板，请在目标窗口中按 Ctrl+V 粘贴");
        QTest::newRow("no way, clipboard refused") << QStringLiteral("no_typing_way: no virtual keyboard") << true
                                                   << QStringLiteral("此桌面不允许向其他程序键入文字")
                                                   << QStringLiteral("也未能复制到剪贴板：no clipboard owner");
    }
    void enterNotTyped()
    {
        QFETCH(QString, pasteError);
        QFETCH(bool, clipboardFails);
        QFETCH(QString, why);
        QFETCH(QString, what);
        PickWindow w;
        QVERIFY(w.window);
        w.selection(QStringLiteral("Good morning"));
        w.answer(translation({QStringLiteral("早上好")}));
        w.host.fail(QStringLiteral("paste"), pasteError);
        if (clipboardFails)
            w.host.fail(QStringLiteral("clipboard"), QStringLiteral("no clipboard owner"));
        QVERIFY(w.show());
        QTRY_VERIFY(w.find("pickResultArea") && w.find("pickResultArea")->hasActiveFocus());
        QTRY_COMPARE(w.resultText(), QStringLiteral("早上好"));
        w.host.calls.clear();
        QTest::keyClick(w.window, Qt::Key_Return);
        QTRY_COMPARE(w.state(), QStringLiteral("notTyped"));
        QCOMPARE(w.count(QStringLiteral("paste")), 1);
        QCOMPARE(w.host.state().clipboard, clipboardFails ? QString() : QStringLiteral("早上好"));
        QTRY_VERIFY(w.controller()->isShow());
        QTRY_VERIFY(w.shown("pickNotTyped"));
        QCOMPARE(w.find("pickNotTypedWhy")->property("text").toString(), why);
        QCOMPARE(w.find("pickNotTypedWhat")->property("text").toString(), what);
        QVERIFY(!w.shown("pickResultArea"));
        // The log says what became of the text.
        QVERIFY(std::any_of(w.host.logLines.cbegin(), w.host.logLines.cend(), [&](const QString &l) {
            return l.startsWith(QStringLiteral("paste: not typed (") + pasteError);
        }));
        // Shown again without taking the keyboard back from the window the text is for: the
        // one focus request is the pop-up's own before Enter.
        QTest::qWait(PickController::focusDelayMs * 2);
        QCOMPARE(w.count(QStringLiteral("focus_spotlight_pick")), 0);
        w.shot(QStringLiteral("not-typed ") + QString::fromLatin1(QTest::currentDataTag()));
        // It goes by itself, as the keyboard is with the window the text is for (here the
        // window keeps the keyboard: the view is told as the blur tells it).
        QMetaObject::invokeMethod(w.controller(), "focusLost");
        QTRY_VERIFY_WITH_TIMEOUT(w.host.callNames().count(QStringLiteral("emit global_pick_hide")) == 2,
                                 PickController::noticeMs + 3000);
        QTRY_VERIFY(!w.controller()->isShow());
        // The next pop-up shows its own lookup.
        w.host.unscript(QStringLiteral("paste"));
        QVERIFY(w.show());
        QTRY_COMPARE(w.state(), QStringLiteral("result"));
        QVERIFY(w.controller()->property("pasteProblem").toString().isEmpty());
    }

    // A click on a mode button looks the captured text up again in that mode; with nothing
    // captured it shows the empty notice of that mode and looks nothing up.
    void modeSwitch()
    {
        PickWindow w;
        QVERIFY(w.window);
        w.selection(QString());
        QVERIFY(w.show());
        QCOMPARE(w.state(), QStringLiteral("empty"));
        QSignalSpy resized(w.controller(), &PickController::resizeRequested);
        w.click(w.find("pickModePolish"));
        QTRY_COMPARE(resized.count(), 1);
        QCOMPARE(w.fe.pick()->model(), QStringLiteral("polish"));
        QCOMPARE(w.find("pickEmpty")->property("text").toString(), QStringLiteral("🥱 选中任意文本以润色"));
        QCOMPARE(w.count(QStringLiteral("request")), 0);

        w.selection(QStringLiteral("I has a apple"));
        w.answer(translation({QStringLiteral("I have an apple")}));
        QVERIFY(w.show());
        QCOMPARE(w.state(), QStringLiteral("result"));
        QVERIFY(QUrl(w.lastArgs(QStringLiteral("request")).value(QStringLiteral("url")).toString())
                    .path()
                    .endsWith(QLatin1String("/translation")));
        resized.clear();
        w.click(w.find("pickModePolish"));
        // Once for the answer, and again when the marks of the polish are in.
        QTRY_VERIFY(resized.count() >= 1);
        QTRY_VERIFY(!w.fe.pick()->loading());
        QCOMPARE(w.count(QStringLiteral("request")), 2);
        const auto request = std::find_if(w.host.calls.crbegin(), w.host.calls.crend(),
                                          [](const auto &c) { return c.name == QLatin1String("request"); });
        QVERIFY(QUrl(request->args.value(QStringLiteral("url")).toString()).path().endsWith(QLatin1String("/polish")));
        QCOMPARE(queryOf(request->args.value(QStringLiteral("url")).toString()), QStringLiteral("I has a apple"));
        QCOMPARE(w.find("pickModePolish")->opacity(), 1.0);
        QCOMPARE(w.find("pickModeTranslation")->opacity(), 0.5);
        // Added words are tagged and underlined; removed ones are not drawn.
        QTRY_COMPARE(w.resultText(), QStringLiteral("I have an apple"));
        const auto addedRuns = [&w] {
            QStringList added;
            for (const ResultRun &r : w.controller()->resultRuns()->rows())
                if (r.added)
                    added << r.text;
            return added.join(QLatin1Char('|')).remove(QLatin1Char(' '));
        };
        // The marks are made on a background thread: plain text first, then the marks.
        QTRY_COMPARE(addedRuns(), QStringLiteral("have|an"));
        QTRY_COMPARE(w.find("pickResultArea")->parentItem()->findChildren<QQuickItem *>().size() > 0, true);
        w.shot(QStringLiteral("polish"));
    }

    // A mode switch while the first lookup still runs: when the first answer comes (and is
    // dropped), the pop-up keeps loading for the second; no failure line in between.
    void modeSwitchWhileLoadingKeepsLoading()
    {
        PickWindow w;
        QVERIFY(w.window);
        w.host.holdRequests(true);
        w.selection(QStringLiteral("A slow sentence."));
        w.host.emitEvent(QStringLiteral("global_pick_show"));
        QTRY_COMPARE(w.host.heldCount(), 1);
        QCOMPARE(w.state(), QStringLiteral("loading"));
        w.click(w.find("pickModePolish"));
        QTRY_COMPARE(w.host.heldCount(), 2);
        w.host.release(0, Result<QJsonValue>(body(translation({QStringLiteral("一个慢句子。")}))));
        // The first flow is over; the second still waits.
        QTest::qWait(200);
        QCOMPARE(w.state(), QStringLiteral("loading"));
        QVERIFY(w.fe.pick()->loading());
        QVERIFY(!w.shown("pickFailure"));
        w.host.release(1, Result<QJsonValue>(body(translation({QStringLiteral("A slower sentence.")}))));
        QTRY_COMPARE(w.state(), QStringLiteral("result"));
        QTRY_VERIFY(!w.fe.pick()->loading());
        QTRY_COMPARE(w.resultText(), QStringLiteral("A slower sentence."));
    }

    // Polish of a Chinese sentence compares by character; service text is shown as text.
    void polishMarks()
    {
        PickWindow w;
        QVERIFY(w.window);
        w.selection(QStringLiteral("我今天去了商店买东西"));
        w.answer(translation({QStringLiteral("我今天去商店买了<i>些</i>东西")}));
        QVERIFY(w.show(QJsonObject{{QStringLiteral("action"), QStringLiteral("polish")}}));
        QCOMPARE(w.state(), QStringLiteral("result"));
        QTRY_COMPARE(w.resultText(), QStringLiteral("我今天去商店买了<i>些</i>东西"));
        // Bold exactly where characters were added (once the marks are in).
        const auto bold = [&w] {
            QString text;
            QTextDocument *doc = w.document();
            for (QTextBlock b = doc ? doc->begin() : QTextBlock(); b.isValid(); b = b.next())
                for (auto it = b.begin(); !it.atEnd(); ++it)
                    if (it.fragment().charFormat().fontWeight() == QFont::Bold)
                        text += it.fragment().text();
            return text;
        };
        QTRY_COMPARE(bold(), QStringLiteral("了<i>些</i>"));
        QQuickItem *area = w.find("pickResultArea")->parentItem();
        QTRY_VERIFY(area->property("implicitHeight").toReal() > 0);
        w.shot(QStringLiteral("polish-zh"));
    }

    // A double click on the mark pins the pop-up: losing the focus then keeps it; unpinned it hides.
    void pinAndFocusLoss()
    {
        PickWindow w;
        QVERIFY(w.window);
        w.selection(QStringLiteral("Hello"));
        w.answer(translation({QStringLiteral("你好")}));
        QVERIFY(w.show());
        QQuickItem *mark = w.find("pickMark");
        QTest::mouseDClick(w.window, Qt::LeftButton, {}, mark->mapToScene(QPointF(8, 8)).toPoint());
        QTRY_VERIFY(w.controller()->pinned());
        w.controller()->focusGained();
        w.controller()->focusLost();
        QTest::qWait(50);
        QVERIFY(!w.host.callNames().contains(QStringLiteral("emit global_pick_hide")));
        // Pinning survives hiding; other hides still work.
        w.host.emitEvent(QStringLiteral("global_pick_hide"));
        QTRY_VERIFY(!w.controller()->isShow());
        QVERIFY(w.controller()->pinned());
        QTest::mouseDClick(w.window, Qt::LeftButton, {}, mark->mapToScene(QPointF(8, 8)).toPoint());
        QTRY_VERIFY(!w.controller()->pinned());
        QVERIFY(w.show());
        w.host.calls.clear();
        // A loss reported late for an earlier show does not hide this one.
        w.controller()->focusLost();
        QTest::qWait(50);
        QVERIFY(!w.host.callNames().contains(QStringLiteral("emit global_pick_hide")));
        w.controller()->focusGained();
        w.controller()->focusLost();
        QTRY_VERIFY(w.host.callNames().contains(QStringLiteral("emit global_pick_hide")));
        QTRY_VERIFY(!w.controller()->isShow());
    }

    // Copy mode: only the label "翻译", the given text looked up, no capture; `noFocus` skips
    // the focus step. A second show while shown changes the content without moving the window.
    void copyModeAndNoFocus()
    {
        PickWindow w;
        QVERIFY(w.window);
        w.answer(translation({QStringLiteral("早上好")}));
        QVERIFY(w.show(QJsonObject{{QStringLiteral("action"), QStringLiteral("copy")},
                                   {QStringLiteral("text"), QStringLiteral("good morning")},
                                   {QStringLiteral("noFocus"), true}}));
        QVERIFY(w.controller()->mini());
        QVERIFY(!w.shown("pickModeTranslation"));
        QVERIFY(!w.shown("pickModePolish"));
        QVERIFY(!w.shown("pickCopyIcon"));
        QCOMPARE(w.count(QStringLiteral("copy")), 0);
        QCOMPARE(w.lastQuery(), QStringLiteral("good morning"));
        QTest::qWait(300);
        QCOMPARE(w.count(QStringLiteral("focus_spotlight_pick")), 0);
        QCOMPARE(w.count(QStringLiteral("show_spotlight_pick")), 1);

        QVERIFY(w.show(QJsonObject{{QStringLiteral("action"), QStringLiteral("copy")},
                                   {QStringLiteral("text"), QStringLiteral("good night")}}));
        QCOMPARE(w.count(QStringLiteral("show_spotlight_pick")), 1);
        QCOMPARE(w.count(QStringLiteral("set_pick_pos")), 2);
        QTRY_COMPARE(w.count(QStringLiteral("focus_spotlight_pick")), 1);
    }

    // A selection longer than the service takes is looked up, shown and logged only as its
    // first 5,000 characters (cut on a grapheme boundary), and the window says so; a second
    // show with a short selection drops the notice.
    void longSelectionIsCutAndSaysSo_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("looked");
        const QString family =
            QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
        QTest::newRow("capture") << "translation" << QString(5040, u'w') << QString(5000, u'w');
        QTest::newRow("capture, emoji across the cut")
            << "translation" << QString(4996, u'w') + family + "tail" << QString(4996, u'w');
        QTest::newRow("copy mode from the launcher") << "copy" << QString(300000, u'z') << QString(5000, u'z');
    }
    void longSelectionIsCutAndSaysSo()
    {
        QFETCH(QString, action);
        QFETCH(QString, text);
        QFETCH(QString, looked);
        PickWindow w;
        QVERIFY(w.window);
        w.selection(text);
        w.answer(translation({QStringLiteral("很长的文字")}));
        QJsonObject payload{{QStringLiteral("action"), action}};
        if (action == u"copy")
            payload.insert(QStringLiteral("text"), text);
        QVERIFY(w.show(payload));
        QVERIFY(w.controller()->cut());
        QCOMPARE(w.lastQuery(), looked);
        if (action != u"copy")
            QCOMPARE(w.controller()->source(), looked);
        QTRY_VERIFY(w.shown("pickCutNotice"));
        QCOMPARE(w.find("pickCutNotice")->property("text").toString(), QStringLiteral("已截取前 5000 个字符"));
        for (const QString &line : w.host.logLines)
            QVERIFY(line.size() < 50000);
        w.shot(QStringLiteral("cut-") + QString::fromLatin1(QTest::currentDataTag()));

        w.selection(QStringLiteral("short"));
        QVERIFY(w.show(QJsonObject{{QStringLiteral("action"), QStringLiteral("translation")}}));
        QVERIFY(!w.controller()->cut());
        QVERIFY(!w.shown("pickCutNotice"));
    }

    // `error` lives across shows: it changes only in the capture, after a failed lookup and in
    // the mode switch; a failed copy-mode lookup names the text it looked up.
    void errorPersists()
    {
        PickWindow w;
        QVERIFY(w.window);
        w.selection(QStringLiteral("hello"));
        w.answer(QJsonObject());
        QVERIFY(w.show());
        QCOMPARE(w.controller()->error(), QStringLiteral("文本hello"));
        // Copy mode sets no error of its own: an answer without content shows the old one.
        QVERIFY(w.show(QJsonObject{{QStringLiteral("action"), QStringLiteral("copy")},
                                   {QStringLiteral("text"), QStringLiteral("world")}}));
        QCOMPARE(w.state(), QStringLiteral("failure"));
        QCOMPARE(w.controller()->error(), QStringLiteral("文本hello"));
        w.host.fail(QStringLiteral("request"), QStringLiteral("request: timed out"));
        QVERIFY(w.show(QJsonObject{{QStringLiteral("action"), QStringLiteral("copy")},
                                   {QStringLiteral("text"), QStringLiteral("world")}}));
        QCOMPARE(w.find("pickFailure")->property("text").toString(),
                 QStringLiteral("🥱 文本: world, err: Error: request: timed out"));
        w.host.emitEvent(QStringLiteral("global_pick_hide"));
        QTRY_VERIFY(!w.controller()->isShow());
        QCOMPARE(w.controller()->error(), QStringLiteral("文本: world, err: Error: request: timed out"));
    }

    // Each show reads the stored settings afresh, and its lookup waits for them: the first
    // show after a change already asks the new service with the new engine, and the first mode
    // button follows `defaultUseAI`.
    void aiLabelFollowsTheSettingsFile()
    {
        PickWindow w;
        QVERIFY(w.window);
        w.selection(QStringLiteral("Hello there"));
        w.answer(translation({QStringLiteral("你好")}));
        QVERIFY(w.show());
        QCOMPARE(w.find("pickModeTranslation")->property("text").toString(), QStringLiteral("翻译"));
        QJsonObject &stored = w.host.state().stores[QStringLiteral(".settings")];
        stored.insert(QStringLiteral("setting.default_use_ai"), true);
        stored.insert(QStringLiteral("setting.service.url"), QStringLiteral("http://127.0.0.1:9/changed"));
        w.host.emitEvent(QStringLiteral("global_pick_hide"));
        QVERIFY(w.show());
        QCOMPARE(w.find("pickModeTranslation")->property("text").toString(), QStringLiteral("AI 翻译"));
        const QUrl asked(w.lastArgs(QStringLiteral("request")).value(QStringLiteral("url")).toString());
        QCOMPARE(asked.path(), QStringLiteral("/changed/translation"));
        QCOMPARE(QUrlQuery(asked).queryItemValue(QStringLiteral("engine")), QStringLiteral("ai"));
        QCOMPARE(w.state(), QStringLiteral("result"));
    }

    // The launcher's sketch look reaches the pop-up: off-white paper in a 3 px dark outline,
    // from the settings file as it is when the pop-up comes up; the window keeps its size.
    void sketchStyleFollowsTheSettingsFile()
    {
        PickWindow w;
        QVERIFY(w.window);
        w.selection(QStringLiteral("Hello there, how are you?"));
        w.answer(translation({QStringLiteral("你好，你好吗？")}));
        QVERIFY(w.show());
        QTRY_COMPARE(w.resultText(), QStringLiteral("你好，你好吗？"));
        QQuickItem *panel = w.find("pickPanel");
        QQuickItem *outline = w.find("pickSketchOutline");
        QVERIFY(outline);
        QVERIFY(!outline->isVisible());
        QCOMPARE(panel->property("color").value<QColor>(), QColor(QStringLiteral("#ffffff")));
        // The size the window ends at, once it has stopped following the content.
        const auto settledSize = [&w] {
            QSizeF last;
            (void)QTest::qWaitFor(
                [&] {
                    const QSizeF now = w.host.size;
                    QTest::qWait(150);
                    const bool still = now == w.host.size && now == last && !now.isEmpty();
                    last = w.host.size;
                    return still;
                },
                5000);
            return w.host.size;
        };
        const QSizeF plainSize = settledSize();
        w.shot(QStringLiteral("normal style"));

        w.host.state().stores[QStringLiteral(".settings")].insert(QStringLiteral("setting.sketch_style"), true);
        w.host.emitEvent(QStringLiteral("global_pick_hide"));
        QTRY_VERIFY(!w.controller()->isShow());
        QVERIFY(w.show());
        QTRY_COMPARE(w.resultText(), QStringLiteral("你好，你好吗？"));
        QTRY_VERIFY(outline->isVisible());
        QCOMPARE(outline->property("border").value<QObject *>()->property("width").toReal(), 3.0);
        QCOMPARE(outline->property("border").value<QObject *>()->property("color").value<QColor>(),
                 QColor(QStringLiteral("#333333")));
        QCOMPARE(panel->property("color").value<QColor>(), QColor(QStringLiteral("#fffcf8")));
        QCOMPARE(outline->size(), panel->size());
        QCOMPARE(settledSize(), plainSize);
        w.shot(QStringLiteral("sketch style"));

        w.host.state().stores[QStringLiteral(".settings")].insert(QStringLiteral("setting.sketch_style"), false);
        w.host.emitEvent(QStringLiteral("global_pick_hide"));
        QTRY_VERIFY(!w.controller()->isShow());
        QVERIFY(w.show());
        QTRY_VERIFY(!outline->isVisible());
    }

    // Whatever the previous pop-up held, the content starts right under the header and the
    // window fits what is shown now.
    void contentFitsAfterAnotherState()
    {
        PickWindow w;
        QVERIFY(w.window);
        QQuickItem *content = w.find("pickContent");
        const qreal top = content->property("topPadding").toReal();
        const qreal bottom = content->property("bottomPadding").toReal();
        w.selection(QStringLiteral("apple"));
        w.answer(wordAnswer);
        QVERIFY(w.show());
        QCOMPARE(w.state(), QStringLiteral("explanations"));
        w.host.emitEvent(QStringLiteral("global_pick_hide"));
        QTRY_VERIFY(!w.controller()->isShow());

        w.selection(QStringLiteral("Hello"));
        w.answer(translation({QStringLiteral("你好")}));
        QVERIFY(w.show());
        QQuickItem *edit = w.find("pickResultArea");
        QVERIFY(edit);
        // The answer lands on a later turn: wait until it is drawn before measuring.
        QTRY_VERIFY(edit->height() > 0);
        QTRY_COMPARE(edit->mapToItem(content, QPointF(0, 0)).y(), top);
        QTRY_COMPARE(content->implicitHeight(), top + edit->height() + bottom);

        w.selection(QStringLiteral("apple"));
        w.answer(wordAnswer);
        QVERIFY(w.show());
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = w.find("pickExplanations")) && list->height() > 0);
        QTRY_COMPARE(list->mapToItem(content, QPointF(0, 0)).y(), top);
        QTRY_COMPARE(content->implicitHeight(), top + list->height() + bottom);
    }

    // A definition copies itself on a click, is marked and says "已复制" in the pop-up, and
    // opens no other pop-up (this is the pop-up); the icons' tips open below them after a
    // second of hovering.
    void definitionsCopyAndIconTips()
    {
        PickWindow w;
        QVERIFY(w.window);
        w.selection(QStringLiteral("apple"));
        w.answer(wordAnswer);
        QVERIFY(w.show());
        QQuickItem *definition = test::visibleText(w.find("pickExplanations"), QStringLiteral("苹果树"));
        QVERIFY(definition);
        QCOMPARE(definition->property("font").value<QFont>().bold(), true);
        w.host.calls.clear();
        w.click(definition);
        QTRY_COMPARE(w.host.state().clipboard, QStringLiteral("苹果树"));
        QTRY_VERIFY(definition->property("marked").toBool());
        QVERIFY(w.fe.global()->notificationShown());
        QCOMPARE(w.fe.global()->notificationText(), QStringLiteral("已复制"));
        // Shown in the pop-up itself.
        QTRY_VERIFY(test::visibleText(w.find("pickPanel"), QStringLiteral("已复制")));
        QTest::mouseMove(w.window, QPoint(1, 1)); // leaving it
        QTest::qWait(50);
        QVERIFY(!w.host.callNames().contains(QStringLiteral("emit global_pick_show")));
        QVERIFY(!w.host.callNames().contains(QStringLiteral("emit global_pick_hide")));
        QVERIFY(w.controller()->isShow());

        w.selection(QStringLiteral("Hello"));
        w.answer(translation({QStringLiteral("你好")}));
        QVERIFY(w.show());
        for (const char *name : {"pickCopyIcon", "pickPasteIcon"}) {
            QQuickItem *icon = w.find(name);
            QVERIFY(icon && icon->isVisible());
            const QString tip = icon->property("tip").toString();
            QTest::mouseMove(w.window, icon->mapToScene(QPointF(icon->width() / 2, icon->height() / 2)).toPoint());
            QQuickItem *shown = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((shown = test::visibleText(w.window->contentItem(), tip)) && shown->isVisible(),
                                     5000);
            const QRectF at = shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height()));
            QVERIFY2(at.top() >= icon->mapToScene(QPointF(0, icon->height())).y() + 6, qPrintable(tip));
            QVERIFY(w.window->contentItem()->contains(at.bottomRight()));
            w.shot(QStringLiteral("tip %1").arg(QLatin1String(name)));
            QTest::mouseMove(w.window, QPoint(15, 120));
            QTRY_VERIFY(!shown->isVisible() || !shown->window());
        }
        // A click on the copy icon copies and hides; the next pop-up opens with no tip up.
        w.click(w.find("pickCopyIcon"));
        QTRY_COMPARE(w.host.state().clipboard, QStringLiteral("你好"));
        w.host.emitEvent(QStringLiteral("global_pick_hide"));
        QTRY_VERIFY(!w.controller()->isShow());
        QVERIFY(w.show());
        QTest::qWait(300);
        QQuickItem *tip = test::visibleText(w.window->contentItem(), QStringLiteral("复制 (Esc)"));
        QVERIFY2(!tip || tip->opacity() == 0, "a tip is up without the pointer on its icon");
    }

    // "打开设置" of the permission notice asks the host for the help on capture.
    // A word on show: the star (or Ctrl+S) saves it with the captured text as its sentence when
    // that was longer than the word, and the application it came from; a notice says so.
    void saveWordFromThePick_data()
    {
        QTest::addColumn<QString>("captured");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("context");
        QTest::addColumn<bool>("byKey");
        // clang-format off
        QTest::newRow("the word alone, star") << "zebrafish" << "zebrafish" << "" << false;
        QTest::newRow("with punctuation around, Ctrl+S") << "“quokkas,”" << "quokkas" << "“quokkas,”" << true;
        // clang-format on
    }
    void saveWordFromThePick()
    {
        QFETCH(QString, captured);
        QFETCH(QString, word);
        QFETCH(QString, context);
        QFETCH(bool, byKey);
        PickWindow w;
        QVERIFY(w.window);
        w.selection(captured);
        w.answer(wordAnswer);
        w.host.script(QStringLiteral("frontmost_app"),
                      [](const QJsonObject &) { return Result<QJsonValue>(QStringLiteral("org.gnome.Evince")); });
        QVERIFY(w.show());
        QTRY_VERIFY(w.shown("pickSaveStar"));
        QCOMPARE(w.fe.vocab()->currentWord(), word);
        QTRY_VERIFY(w.count(QStringLiteral("frontmost_app")) == 1);
        QSignalSpy saved(w.fe.vocab(), &VocabStore::saved);
        if (byKey) {
            QTRY_VERIFY(w.window->isActive());
            QTest::keyClick(w.window, Qt::Key_S, Qt::ControlModifier);
        } else {
            w.click(w.find("pickSaveStar"));
        }
        QTRY_COMPARE(saved.size(), 1);
        QCOMPARE(saved[0][1].toBool(), true);
        QTRY_COMPARE(w.fe.global()->notificationText(), QStringLiteral("已收藏「%1」").arg(word));
        QTRY_VERIFY(w.fe.vocab()->currentSaved());
        w.shot(QStringLiteral("saved-") + word);
        auto book = VocabNotebook::open(w.host.vocabPath);
        QVERIFY(book);
        const auto found = (*book)->find(word);
        QVERIFY(found && found->has_value());
        QCOMPARE((*found)->context, context);
        QCOMPARE((*found)->app, QStringLiteral("org.gnome.Evince"));
        QVERIFY((*found)->meaning.startsWith(QStringLiteral("n. ")));
        QVERIFY((*book)->remove(word));
    }

    void openSettingsButton()
    {
        PickWindow w;
        QVERIFY(w.window);
        w.host.fail(QStringLiteral("copy"), QStringLiteral("app is not trusted"));
        QVERIFY(w.show());
        QCOMPARE(w.state(), QStringLiteral("permission"));
        w.click(w.find("pickOpenSettings"));
        QTRY_COMPARE(w.count(QStringLiteral("open_accessibility")), 1);
        // The next show starts trusted again.
        w.selection(QStringLiteral("hi"));
        w.answer(translation({QStringLiteral("嗨")}));
        QVERIFY(w.show());
        QCOMPARE(w.state(), QStringLiteral("result"));
    }
};

QTEST_MAIN(TestPickView)
#include "tst_pickview.moc"
