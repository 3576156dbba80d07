// The translation page driven by real key events: input bar, candidate list and result
// sections over the real stores, answered by a scripted lookup service.
#include "views/PageHarness.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCharFormat>

using namespace wl;
using namespace wl::test;

namespace {

// Candidates without a "word" object. Their order fixes the indices the tests expect: hello is 0,
// help 1, helmet 2, and hello, being first, is also the completion offered for "hel".
const char *helAnswer = R"({"candidates":[
  {"spell":"hello","explains":[{"definitions":["你好","喂"]}]},
  {"spell":"help","explains":[{"definitions":["帮助"]}]},
  {"spell":"helmet","explains":[{"definitions":["头盔"]}]}]})";
// One candidate that differs from the typed text, so the list keeps it and the typo overlay has a
// word to compare "hwllo" with.
const char *hwlloAnswer = R"({"candidates":[{"spell":"hello","explains":[{"definitions":["你好"]}]}]})";
// A full word result whose one candidate repeats the word itself. The list hides such a candidate,
// so tests that need a visible list for "hello" must insert another answer.
const char *helloAnswer = R"({"word":{"phonetics":[{"phonetic":"həˈləʊ"}],
  "explains":[{"part_of_speech":"int.","definitions":["你好","喂"]}]},
  "candidates":[{"spell":"hello","explains":[{"definitions":["你好"]}]}],
  "examples":[{"source":"Hello, world.","translation":"你好，世界。"}]})";

// Fills the harness's scripted answers, keyed by the exact text of the query. A later insert under
// the same key replaces the entry, which is how a test gives "hello" a different answer.
void serveWords(PageHarness &h)
{
    h.answers.insert(QStringLiteral("hel"), json(helAnswer));
    h.answers.insert(QStringLiteral("hwllo"), json(hwlloAnswer));
    h.answers.insert(QStringLiteral("hello"), json(helloAnswer));
    h.answers.insert(QStringLiteral("help"),
                     json(R"({"word":{"explains":[{"part_of_speech":"v.","definitions":["帮助"]}]}})"));
}

// The page loaded over the words above with `text` typed into it, its lookups settled.
bool serveAndType(PageHarness &h, const QString &text)
{
    // The answers go in before the page loads and before any key is typed, so no lookup can run
    // ahead of them. A false result means that loading or settling failed; callers wrap the call
    // in QVERIFY to stop there.
    serveWords(h);
    if (!h.load())
        return false;
    h.type(text);
    return h.settled();
}

// The visible item of that object name whose `text` is `text`.
QQuickItem *named(QQuickItem *root, const char *objectName, const QString &text)
{
    // An item without a `text` property yields an invalid QVariant, which converts to an empty
    // string, so it cannot match a non-empty `text`. The result is null when nothing matches yet,
    // so callers retry it inside a wait.
    return firstItemWhere(root, [&](QQuickItem *i) {
        return i->isVisible() && i->objectName() == QLatin1String(objectName) && i->property("text").toString() == text;
    });
}

// Every item of that object name, visible or not.
QList<QQuickItem *> allNamed(QQuickItem *root, const char *objectName)
{
    // Hidden items count too: the expand toggle test counts its tips while they are still closed.
    return itemsWhere(root, [&](QQuickItem *i) { return i->objectName() == QLatin1String(objectName); });
}

// Where the item stands once the window has laid it out and painted it.
QPoint centreOf(QQuickItem *item)
{
    // The item must already be in a window. The spy is connected before the update is requested,
    // so the frame it waits for cannot slip past unseen.
    QQuickWindow *window = item->window();
    QSignalSpy painted(window, &QQuickWindow::frameSwapped);
    window->update();
    // A missed frame only warns, and the position is computed all the same. QVERIFY is no option
    // here, since it returns without a value.
    if (!painted.wait(2000))
        qWarning("no frame");
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// The words the candidate list draws, in order (its visible word drawings).
QStringList drawnWords(QQuickItem *root)
{
    // Matches on the C++ class name, as `inherits` takes it, so renaming or moving the class makes
    // this return an empty list rather than fail to compile.
    QStringList out;
    for (QQuickItem *drawing :
         itemsWhere(root, [](QQuickItem *i) { return i->isVisible() && i->inherits("wl::DiffWordDrawing"); }))
        out << drawing->property("shownText").toString();
    return out;
}

// Requiring all three channels to be low keeps out white and the red used for typing slips. The
// text area's normal colour, 29, 29, 31, passes.
bool darkInk(const QColor &c)
{
    return c.red() < 110 && c.green() < 110 && c.blue() < 110;
}

// Scene coordinates are used directly as pixel positions, which holds as long as the grabbed image
// has one pixel per scene unit.
int darkPixels(const QImage &shot, const QRect &area)
{
    int n = 0;
    // Clipping keeps pixelColor within the image. An area wholly outside gives an empty rectangle,
    // the loops do not run and the count is 0. QRect's bottom and right are inclusive, hence the
    // <= in both loops.
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += darkInk(shot.pixelColor(x, y)) ? 1 : 0;
    return n;
}

// The item's full geometry in the scene, whether or not it is visible or clipped by a parent.
QRectF sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Searches from the newest call backwards and gives null if there is none, so the tests can also
// use it as a yes or no. The pointer refers to an element of `host.calls`: clearing or growing
// that list can invalidate it, so copy out what is needed at once.
const FakeHostChannel::Call *lastCall(const FakeHostChannel &host, const QString &name)
{
    for (auto it = host.calls.crbegin(); it != host.calls.crend(); ++it)
        if (it->name == name)
            return &*it;
    return nullptr;
}

} // namespace

// Qt Test runs the private slots in the order declared; a slot ending in _data supplies the rows
// for the slot of the same name without that ending. Each test builds its own PageHarness, so page
// and stores start afresh, but the application's clipboard is shared by all of them. A test that
// pastes must therefore set the clipboard first.
class TestTranslationPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A lone space leaves the text empty, and two spaces before "hel" leave just "hel". White
    // space further in is kept, as the other tests with sentences show.
    void leadingWhiteSpaceGoesAtOnce()
    {
        PageHarness h;
        QVERIFY(h.load());
        h.type(QStringLiteral(" "));
        QCOMPARE(h.text(), QString());
        h.type(QStringLiteral("  hel"));
        QCOMPARE(h.text(), QStringLiteral("hel"));
        QVERIFY(h.settled());
        QCOMPARE(h.requests.last().query, QStringLiteral("hel"));
        // Looks at the whole history and not just the last request, since a lookup sent halfway
        // through the typing could still have carried the space.
        for (const PageRequest &r : std::as_const(h.requests))
            QVERIFY2(!r.query.startsWith(QLatin1Char(' ')), qPrintable(r.query));
    }

    // Works the two sides of the length limit: 29 characters are still short text, 31 are long
    // text. Past the limit typing sends nothing, and a lookup has to be asked for with Enter or
    // caused by a paste.
    void longTextWaitsForEnterOrPaste()
    {
        PageHarness h;
        QVERIFY(h.load());
        // The sentence itself has 28 characters; the space typed after it makes 29. The "ok" that
        // follows brings the text to 31 and turns miniInput on.
        const QString short29 = QStringLiteral("this sentence is twenty-nine");
        QCOMPARE(short29.size(), 28);
        h.type(short29 + QLatin1Char(' '));
        QVERIFY(h.settled());
        QVERIFY(!h.translate().miniInput());
        // Counted after the page has settled, so that a late lookup for the first 29 characters is
        // not taken for one caused by "ok".
        const qsizetype before = h.requests.size();
        h.type(QStringLiteral("ok"));
        QVERIFY(h.translate().miniInput());
        // Something that must not happen cannot be awaited. The fixed wait gives a delayed lookup
        // time to show up; without it the comparison could pass before the request was sent.
        QTest::qWait(50);
        QCOMPARE(h.requests.size(), before); // typing sends nothing in long-text mode
        // Shift+Enter looks up and inserts no line break.
        h.key(Qt::Key_Return, Qt::ShiftModifier);
        QTRY_COMPARE(h.requests.size(), before + 1);
        QCOMPARE(h.requests.last().query, short29 + QStringLiteral(" ok"));
        QVERIFY(!h.text().contains(QLatin1Char('\n')));
        // A paste is looked up whatever its length.
        QGuiApplication::clipboard()->setText(QStringLiteral(" pasted"));
        h.key(Qt::Key_V, Qt::ControlModifier);
        // The space in front of "pasted" survives because it lands inside the text, not at its
        // start.
        QTRY_VERIFY(h.requests.last().query.endsWith(QStringLiteral("ok pasted")));
        // The phonetic, completion and badges are gone at this length.
        QTRY_VERIFY(!h.find("speakEnglish")->isVisible());
    }

    // Ctrl+Enter asks the "ai" engine for a "suggestion", while plain Enter sends a "prefix"
    // lookup. Neither key changes the text.
    void enterKinds()
    {
        PageHarness h;
        QVERIFY(serveAndType(h, QStringLiteral("hello")));
        h.key(Qt::Key_Return, Qt::ControlModifier);
        // Until the key's own request arrives, the last one is still the lookup made by typing, so
        // the check is repeated until the kind changes.
        QTRY_COMPARE(h.requests.last().kind, QStringLiteral("suggestion"));
        QCOMPARE(h.requests.last().engine, QStringLiteral("ai"));
        // The suggestion must be finished before the next key, so that the request examined below
        // comes from the plain Enter.
        QVERIFY(h.settled());
        h.key(Qt::Key_Return);
        QTRY_COMPARE(h.requests.last().kind, QStringLiteral("prefix"));
        QCOMPARE(h.text(), QStringLiteral("hello"));
    }

    // Right has two meanings, told apart by the caret. With "hel" typed the caret is at 3: Left
    // takes it to 2, the first Right back to 3 with the text untouched, and the second Right, now
    // at the end, turns the text into "hello".
    void rightArrowTakesTheCompletionAtTheEnd()
    {
        PageHarness h;
        QVERIFY(serveAndType(h, QStringLiteral("hel")));
        QCOMPARE(h.bar()->property("completion").toString(), QStringLiteral("hello"));
        QQuickItem *area = h.textArea();
        h.key(Qt::Key_Left);
        QCOMPARE(area->property("cursorPosition").toInt(), 2);
        h.key(Qt::Key_Right); // inside the text: the caret moves
        QCOMPARE(area->property("cursorPosition").toInt(), 3);
        QCOMPARE(h.text(), QStringLiteral("hel"));
        h.key(Qt::Key_Right); // at the end: the completion is taken and looked up
        QCOMPARE(h.text(), QStringLiteral("hello"));
        QTRY_COMPARE(h.requests.last().query, QStringLiteral("hello"));
        QVERIFY(h.settled());
        // No completion: nothing special.
        h.key(Qt::Key_A, Qt::ControlModifier);
        // Replaces the selected "hello" with a text that serveWords has no answer for, so there is
        // no completion to take.
        h.type(QStringLiteral("zzz"));
        QVERIFY(h.settled());
        const qsizetype sent = h.requests.size();
        h.key(Qt::Key_Right);
        QCOMPARE(h.text(), QStringLiteral("zzz"));
        // Leaves time for a lookup that Right might wrongly have started; the count must stay as
        // it was.
        QTest::qWait(30);
        QCOMPARE(h.requests.size(), sent);
    }

    // The completion is drawn after the typed text, just where a composition appears, so it has to
    // give way while one is open and come back afterwards.
    void compositionHidesTheCompletion()
    {
        PageHarness h;
        QVERIFY(serveAndType(h, QStringLiteral("hel")));
        QQuickItem *completion = h.find("completion");
        QVERIFY(completion);
        QVERIFY(completion->isVisible());
        // The event carries preedit text only, so "l" is shown as being composed while the text
        // itself stays "hel".
        QInputMethodEvent compose(QStringLiteral("l"), {});
        QCoreApplication::sendEvent(h.textArea(), &compose);
        QTRY_VERIFY(!completion->isVisible());
        // An event with neither preedit nor commit text ends the composition and adds nothing. The
        // text is "hel" as before, so the same completion fits again.
        QInputMethodEvent commit;
        commit.setCommitString(QString());
        QCoreApplication::sendEvent(h.textArea(), &commit);
        QTRY_VERIFY(completion->isVisible());
    }

    // Checks the typo marks twice: as the runs the overlay computes, and as the pixels it paints.
    // The second check catches an overlay with correct runs that draws in the wrong place or
    // colour.
    void typoIsMarkedAgainstTheBestCandidate()
    {
        PageHarness h;
        QVERIFY(serveAndType(h, QStringLiteral("hwllo")));
        QQuickItem *overlay = h.find("typoOverlay");
        QVERIFY(overlay);
        QVERIFY(overlay->isVisible());
        QCOMPARE(overlay->property("shownText").toString(), QStringLiteral("hwllo"));
        // Flattens each run's map to "text|kind", so one list comparison covers the texts, the
        // kinds and their order. The runs joined together give "hwllo", exactly the typed letters,
        // which keeps the overlay aligned with the input.
        QStringList runs;
        for (const QVariant &run : overlay->property("runs").toList())
            runs << run.toMap().value("text").toString() + '|' + run.toMap().value("kind").toString();
        QCOMPARE(runs, (QStringList{"h|common", "w|removed", "llo|common"})); // no "e"
        // The slip is drawn red, over the input's own "w".
        const QFontMetricsF metrics(overlay->property("font").value<QFont>());
        // The box where "w" must lie: it starts one "h" advance into the word, is one "w" wide and
        // as tall as the overlay. Only its origin is mapped to the scene, so the overlay must not
        // be scaled.
        const QRectF slip(overlay->mapToScene(QPointF(metrics.horizontalAdvance(QStringLiteral("h")), 0)),
                          QSizeF(metrics.horizontalAdvance(QStringLiteral("w")), overlay->height()));
        const QImage shot = h.window->grabWindow();
        const QRect word = overlay->mapRectToScene(overlay->boundingRect()).toAlignedRect();
        // Red pixels inside the box of the slip and red pixels in the rest of the word are counted
        // apart; the first must be plenty, the second none.
        int red = 0, elsewhere = 0; // in the drawn word
        for (int y = word.top(); y <= word.bottom(); ++y)
            for (int x = word.left(); x <= word.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // A strong red only: the paler pixels at smoothed glyph edges fail the green and
                // blue limits. The test point is moved by half a pixel to the pixel's centre, so
                // that a pixel on the box's edge goes to the side holding most of it.
                if (c.red() > 150 && c.green() < 90 && c.blue() < 90)
                    ++(slip.contains(QPointF(x + 0.5, y + 0.5)) ? red : elsewhere);
            }
        // A lower bound rather than an exact number, because the pixel count of a glyph depends on
        // the font and its rendering.
        QVERIFY2(red > 10, qPrintable(QString::number(red)));
        QCOMPARE(elsewhere, 0);
        QVERIFY(!h.find("completion")->isVisible());
        // The text area's own letters are drawn white under the overlay.
        QCOMPARE(h.textArea()->property("color").value<QColor>(), QColor(Qt::white));
        // "hello" is offered in the list.
        QCOMPARE(h.candidate()->property("shownCount").toInt(), 1);
    }

    // Covers every way of moving the selection. Three things must agree after each Down: the
    // list's `selected`, its `expand`, and the selection in the translate store. -1 stands for no
    // selection.
    void walkingTheList()
    {
        PageHarness h;
        QVERIFY(serveAndType(h, QStringLiteral("hel")));
        QObject *list = h.candidate();
        QCOMPARE(list->property("shownCount").toInt(), 3);
        // With three candidates, four presses of Down go to 0, 1 and 2 and then off the end to -1,
        // which collapses the list again.
        const QList<int> expected{0, 1, 2, -1};
        for (int want : expected) {
            h.key(Qt::Key_Down);
            QCOMPARE(list->property("selected").toInt(), want);
            QCOMPARE(list->property("expand").toBool(), want >= 0);
            QCOMPARE(h.translate().selected(), want);
        }
        // Up with nothing selected stays at -1; it does not wrap round to the last candidate.
        h.key(Qt::Key_Up);
        QCOMPARE(list->property("selected").toInt(), -1);
        // Tab walks too and never types a tab; Shift+Tab goes back; Escape resets.
        h.key(Qt::Key_Tab);
        // Two Tabs go from -1 to 0 to 1, which is "help". The completion follows the selection,
        // while the typed text remains "hel" until the word is taken.
        h.key(Qt::Key_Tab);
        QCOMPARE(list->property("selected").toInt(), 1);
        QCOMPARE(h.bar()->property("completion").toString(), QStringLiteral("help"));
        QCOMPARE(h.text(), QStringLiteral("hel"));
        // Qt delivers Shift+Tab as its own key, Key_Backtab, so that is what has to be sent here.
        // The selection goes from 1 back to 0.
        h.key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(list->property("selected").toInt(), 0);
        h.key(Qt::Key_Escape);
        QCOMPARE(list->property("selected").toInt(), -1);
        QCOMPARE(list->property("expand").toBool(), false);
        QCOMPARE(h.translate().selected(), -1);
        // Enter takes the selected word.
        h.key(Qt::Key_Down);
        // From -1, two Downs select index 1, so Enter must put "help" into the input and look it
        // up.
        h.key(Qt::Key_Down);
        h.key(Qt::Key_Return);
        QTRY_COMPARE(h.text(), QStringLiteral("help"));
        QTRY_COMPARE(h.requests.last().query, QStringLiteral("help"));
        QVERIFY(h.settled());
        // The selection does not outlive the list it was made in: after the lookup of "help" it is
        // back at -1.
        QCOMPARE(list->property("selected").toInt(), -1);
    }

    // The list has one expand toggle, right of its last word (expanded: on the last line, in
    // the column before the explanations); a click expands or collapses the list, and its tip
    // says what Tab does next.
    void expandToggle()
    {
        PageHarness h;
        QVERIFY(serveAndType(h, QStringLiteral("hel")));
        QObject *list = h.candidate();
        QCOMPARE(list->property("shownCount").toInt(), 3);
        QQuickItem *toggle = h.find("expandToggle");
        QVERIFY(toggle);
        // Right of the last word, on its line.
        const auto besideLastWord = [&](const QString &last) -> QPoint {
            // Returns the toggle's centre, or a null point if the word does not appear or the
            // toggle is out of place. The caller tests for the null point, since QVERIFY cannot be
            // used in a lambda that returns a value.
            QQuickItem *lastWord = nullptr;
            if (!QTest::qWaitFor([&] { return (lastWord = named(h.page, "candidateWord", last)); }))
                return {};
            // Must come before the two rectangles are read: centreOf waits for a painted frame, so
            // the geometry below is that of the finished layout.
            const QPoint at = centreOf(toggle);
            const QRectF word = lastWord->mapRectToScene(QRectF(0, 0, lastWord->width(), lastWord->height()));
            const QRectF box = toggle->mapRectToScene(QRectF(0, 0, toggle->width(), toggle->height()));
            // The toggle must start at or after the word's right edge, with a gap under 40, and be
            // centred on the same line to within 1. With a word ending at 100, its left edge may
            // lie from 100 up to just under 140.
            if (!toggle->isVisible() || box.left() < word.right() || box.left() - word.right() >= 40
                || qAbs(box.center().y() - word.center().y()) >= 1) {
                qWarning() << "toggle" << box << "last word" << word << toggle->isVisible();
                return {};
            }
            return at;
        };
        // Two rounds with one click each: the first starts collapsed and expands the list, the
        // second starts expanded and collapses it. The list therefore ends as it began, which the
        // checks after the loop rely on.
        for (const bool expanded : {false, true}) {
            QCOMPARE(list->property("expand").toBool(), expanded);
            const QList<QQuickItem *> tips = allNamed(h.page, "expandTip");
            QCOMPARE(tips.size(), 1); // one for the list, not one per row
            const QPoint at = besideLastWord(QStringLiteral("helmet"));
            QVERIFY(!at.isNull());

            // Hovering is done before the click, as the tip's text is about the state that the
            // click then changes.
            QTest::mouseMove(h.window.get(), at);
            QTRY_VERIFY(tips.first()->property("opened").toBool());
            QCOMPARE(tips.first()->property("text").toString(),
                     expanded ? QStringLiteral("Tab 键折叠") : QStringLiteral("Tab 键展开"));
            // Forgets earlier calls, so that the global_refresh found below can only come from
            // this round.
            h.host.calls.clear();
            QTest::mouseClick(h.window.get(), Qt::LeftButton, {}, at);
            QTRY_COMPARE(list->property("expand").toBool(), !expanded);
            QTRY_VERIFY(lastCall(h.host, QStringLiteral("emit global_refresh")));
            // Away from it: the tip closes.
            QTest::mouseMove(h.window.get(), QPoint(h.window->width() - 3, h.window->height() - 3));
            QTRY_VERIFY(!tips.first()->property("opened").toBool());
        }
        QCOMPARE(list->property("selected").toInt(), -1); // the toggle selects nothing
        // The list shrinks (rows that stay keep their delegates): the toggle follows the new
        // last word; and after a list that was empty for a while.
        h.answers.insert(QStringLiteral("helm"), json(R"({"candidates":[{"spell":"helmet"},{"spell":"helm"}]})"));
        // Appends to "hel", so the query is "helm". Its answer has two words with the shorter one
        // last, which moves the end of the list.
        h.type(QStringLiteral("m"));
        QVERIFY(h.settled());
        QCOMPARE(list->property("shownCount").toInt(), 2);
        QVERIFY(!besideLastWord(QStringLiteral("helm")).isNull());
        h.key(Qt::Key_A, Qt::ControlModifier);
        // Typed over the selected text. The last word is now "hello", the one candidate for
        // "hwllo".
        h.type(QStringLiteral("hwllo"));
        QVERIFY(h.settled());
        QVERIFY(!besideLastWord(QStringLiteral("hello")).isNull());
    }

    // On show the whole text is selected, so that typing replaces it; keys typed after the
    // show but before the selection is made (a busy first show) are kept, not selected.
    void showSelectsTheText()
    {
        PageHarness h;
        QVERIFY(serveAndType(h, QStringLiteral("hello")));
        // First case: nothing is typed between the show and the selection, so the selection is
        // made and a single "w" replaces the whole of "hello".
        h.host.emitEvent(QStringLiteral("global_show"));
        QTRY_COMPARE(h.textArea()->property("selectedText").toString(), QStringLiteral("hello"));
        h.type(QStringLiteral("w"));
        QCOMPARE(h.text(), QStringLiteral("w"));

        h.host.emitEvent(QStringLiteral("global_show"));
        // Delivers the event without running the timers for the selection. A longer wait here
        // would let the selection happen first, and the case of typing ahead of it would not be
        // tested.
        QCoreApplication::sendPostedEvents(); // the show arrives; its selection is due in 10 ms
        h.type(QStringLiteral("ord"));
        // Well beyond the 10 ms after which the selection is due, so if it were still going to be
        // made it would be there now.
        QTest::qWait(60);
        QCOMPARE(h.textArea()->property("selectedText").toString(), QString());
        // Tells the two outcomes apart: with the caret at the end "word" becomes "words", while a
        // selection made after all would leave just "s".
        h.type(QStringLiteral("s"));
        QCOMPARE(h.text(), QStringLiteral("words"));
    }

    // The keys are handled apart from the list's visibility: with another page in front, Tab and
    // Escape still move and reset the selection in both the list and the store.
    void keysActOnTheSettingsPage()
    {
        PageHarness h;
        QVERIFY(serveAndType(h, QStringLiteral("hel")));
        h.frontEnd.global()->setNav(QStringLiteral("setting"));
        QObject *list = h.candidate();
        // `candidate()` is held as a QObject here, so it needs the cast before its visibility can
        // be asked. The check makes sure the list is truly hidden, or the keys below would prove
        // nothing.
        QVERIFY(!qobject_cast<QQuickItem *>(list)->isVisible());
        h.key(Qt::Key_Tab);
        QCOMPARE(list->property("selected").toInt(), 0);
        QCOMPARE(h.translate().selected(), 0);
        h.key(Qt::Key_Escape);
        QCOMPARE(list->property("selected").toInt(), -1);
    }

    void singleEqualCandidateIsHidden_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("shown");
        // The served answer has one candidate, "hello", equal to the input, so 1 minus 1 leaves 0.
        // "hwllo" gets the same single candidate, but as it differs from the input it stays.
        QTest::newRow("only candidate equals input") << "hello" << 0;
        QTest::newRow("equal ignoring case") << "HELLO" << 0;
        QTest::newRow("three candidates") << "hel" << 3;
        QTest::newRow("one other word") << "hwllo" << 1;
    }
    void singleEqualCandidateIsHidden()
    {
        QFETCH(QString, typed);
        QFETCH(int, shown);
        PageHarness h;
        serveWords(h);
        // The answers are keyed by the exact text and QString keys are case-sensitive, so the
        // upper-case query needs an entry of its own. It reuses the answer for "hello" so that
        // only the letter case differs.
        h.answers.insert(QStringLiteral("HELLO"), json(helloAnswer));
        QVERIFY(h.load());
        h.type(typed);
        QVERIFY(h.settled());
        QCOMPARE(h.candidate()->property("shownCount").toInt(), shown);
    }

    // A click on a candidate word, a definition or an expanded candidate's definition copies
    // it, marks it for 2 s and pops the pick window up with it; leaving it takes the pop-up
    // down again.
    void clickCopies_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("expand");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("candidate word") << "hel" << false << "candidateWord" << "help";
        QTest::newRow("definition") << "hello" << false << "definition" << "喂";
        // This definition belongs to "help", the second candidate, whereas the test selects the
        // first. So it also shows that an expanded list displays definitions of words that are not
        // selected.
        QTest::newRow("expanded candidate's definition") << "hel" << true << "candidateDefinition" << "帮助";
        // clang-format on
    }
    void clickCopies()
    {
        QFETCH(QString, typed);
        QFETCH(bool, expand);
        QFETCH(QString, objectName);
        QFETCH(QString, text);
        PageHarness h;
        serveWords(h);
        QVERIFY(h.load());
        h.type(typed);
        QVERIFY(h.settled());
        // Down selects the first candidate, and a selection expands the list. Only then are the
        // candidates' definitions there to be clicked.
        if (expand)
            h.key(Qt::Key_Down);
        QQuickItem *target = nullptr;
        // The assignment sits inside the awaited condition, so the search is repeated until the
        // item exists and is visible, and `target` then holds it. The extra parentheses keep it
        // one expression.
        QTRY_VERIFY((target = named(h.page, qPrintable(objectName), text)));
        // From here on the record holds only what the mouse does. The later check that no
        // global_hide was sent depends on it too.
        h.host.calls.clear();
        // Taken before the mouse moves, since the position is good only once the layout has been
        // painted.
        const QPoint at = centreOf(target);
        QTest::mouseMove(h.window.get(), at);
        QTest::mouseClick(h.window.get(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(h.host.state().clipboard, text);
        // `copyable` holds the copied text for as long as the mark lasts; below it is empty again
        // once the mark has gone.
        QCOMPARE(h.frontEnd.global()->copyable(), text);
        QVERIFY(h.frontEnd.global()->notificationShown());
        QCOMPARE(h.frontEnd.global()->notificationText(), QStringLiteral("已复制"));
        QTRY_VERIFY(target->property("marked").toBool());
        QTRY_VERIFY(lastCall(h.host, QStringLiteral("emit global_pick_show")));
        // The line above has made sure the call exists, so the pointer is not null, and the
        // arguments are copied before more calls are recorded.
        const QJsonObject shown = lastCall(h.host, QStringLiteral("emit global_pick_show"))->args;
        // Compares the whole object, so a missing key, a changed value or an additional key in the
        // payload fails the test.
        QCOMPARE(shown.value(QStringLiteral("payload")).toObject(),
                 (QJsonObject{{QStringLiteral("action"), QStringLiteral("copy")},
                              {QStringLiteral("text"), text},
                              {QStringLiteral("noFocus"), true}}));
        QVERIFY(target->property("popuped").toBool());
        QVERIFY(!lastCall(h.host, QStringLiteral("emit global_hide"))); // a single click hides nothing
        // Off the word: the pop-up goes.
        QTest::mouseMove(h.window.get(), QPoint(h.window->width() - 3, h.window->height() - 3));
        QTRY_VERIFY(lastCall(h.host, QStringLiteral("emit global_pick_hide")));
        QVERIFY(!target->property("popuped").toBool());
        // Unmarked 2 s after the click; the clipboard keeps the text.
        QTRY_VERIFY_WITH_TIMEOUT(!target->property("marked").toBool(), 5000);
        // The end of the mark clears the store's text but must leave the system clipboard alone.
        QCOMPARE(h.frontEnd.global()->copyable(), QString());
        QCOMPARE(h.host.state().clipboard, text);
    }

    // A double click also contains ordinary clicks, so the text is copied more than once on the
    // way. What matters is that the window is hidden and the clipboard ends up with the word.
    void doubleClickCopiesAndHides()
    {
        PageHarness h;
        QVERIFY(serveAndType(h, QStringLiteral("hello")));
        QQuickItem *target = nullptr;
        QTRY_VERIFY((target = named(h.page, "definition", QStringLiteral("你好"))));
        h.host.calls.clear();
        const QPoint at = centreOf(target);
        QTest::mouseMove(h.window.get(), at);
        QTest::mouseDClick(h.window.get(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(lastCall(h.host, QStringLiteral("emit global_hide")));
        // Counted from the clear above. A change in how clicks and double clicks are handled shows
        // here first.
        QCOMPARE(h.host.callNames().count(QStringLiteral("clipboard")), 3);
        QCOMPARE(h.host.state().clipboard, QStringLiteral("你好"));
    }

    // A failed lookup keeps the last answer, shown faded under a line naming the text it
    // belongs to; what the bar and the list draw for that answer (phonetic, typo marks,
    // feature row, candidates) goes, since it says nothing about the new text.
    void failedLookupMarksTheLastAnswerAsEarlier()
    {
        PageHarness h;
        serveWords(h);
        // Built once and compared by value in the service below, so the text pasted and the text
        // that fails are sure to be the same.
        const QString sentence = QStringLiteral("how are you");
        // Replaces the scripted service: the sentence fails, everything else is answered from
        // `answers` as JSON text inside a string value. A query without an entry gets an empty
        // object, which is a successful answer and not a failure. The lambda refers to `h` and
        // `sentence`, so both must outlive the lookups.
        h.service = [&](const PageRequest &r) -> Result<QJsonValue> {
            if (r.query == sentence)
                return fail(QStringLiteral("timeout"));
            return QJsonValue(QString::fromUtf8(QJsonDocument(h.answers.value(r.query)).toJson()));
        };
        QVERIFY(h.load());
        h.type(QStringLiteral("hello"));
        QVERIFY(h.settled());
        QQuickItem *note = h.find("staleNote");
        QVERIFY(note);
        QVERIFY(!note->isVisible());
        // Makes sure the feature row was there for "hello", so that its absence further down is a
        // real change.
        QVERIFY(h.find("featureRow")->isVisible());
        h.key(Qt::Key_A, Qt::ControlModifier);
        QGuiApplication::clipboard()->setText(sentence);
        // Pasted in one go rather than typed. Lookups for beginnings such as "how" would succeed
        // with empty answers and could replace the answer for "hello" that this test needs to go
        // stale.
        h.key(Qt::Key_V, Qt::ControlModifier);
        QVERIFY(h.settled());
        QCOMPARE(h.requests.last().query, sentence);
        QVERIFY(h.frontEnd.global()->error().startsWith(QStringLiteral("服务请求失败：")));
        QVERIFY(h.translate().isWord()); // the answer is kept
        QVERIFY(h.translate().answerStale());
        // The store remembers which text the kept answer was for. It is "hello" while the input
        // already holds the sentence, and the note quotes it.
        QCOMPARE(h.translate().answerInput(), QStringLiteral("hello"));
        QVERIFY(note->isVisible());
        QVERIFY(visibleText(note, QStringLiteral("以下是上一次查询「hello」的结果")));
        QVERIFY(!h.find("featureRow")->isVisible());
        QVERIFY(!h.bar()->property("phoneticShown").toBool());
        QVERIFY(!h.find("typoOverlay")->isVisible());
        // With the overlay gone the text area must draw its own letters again, in the dark text
        // colour. Left white, as it is under the overlay, the text would be invisible.
        QCOMPARE(h.textArea()->property("color").value<QColor>(), QColor(0x1d, 0x1d, 0x1f));
        // Tab finds no list to walk.
        h.key(Qt::Key_Tab);
        QCOMPARE(h.candidate()->property("selected").toInt(), -1);
        // The next answer is the current text's again.
        h.key(Qt::Key_A, Qt::ControlModifier);
        // A successful lookup ends the stale state, and with it both the note and the error
        // message.
        h.type(QStringLiteral("hel"));
        QVERIFY(h.settled());
        QVERIFY(!h.translate().answerStale());
        QVERIFY(!note->isVisible());
        QCOMPARE(h.frontEnd.global()->error(), QString());
    }

    // While a lookup for newer typing runs, the list keeps drawing its words against the text
    // they were found for, not as repeats of the new text.
    void listKeepsItsWordsWhileALookupRuns_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer");
        // `more` is typed after the list is on screen, so the input becomes `typed` + `more` while
        // the words shown are still those for `typed`.
        QTest::addColumn<QString>("more");
        QTest::addColumn<QStringList>("words");
        // clang-format off
        QTest::newRow("latin") << "slo" << R"({"candidates":[{"spell":"slow"},{"spell":"slot"},{"spell":"slope"}]})"
                               << "w" << QStringList{"slow", "slot", "slope"};
        // The new text 我爱 begins none of the listed words, whereas "slow" in the row before equals
        // the first one. The list must stay unchanged in both cases.
        QTest::newRow("chinese") << "我" << R"({"candidates":[{"spell":"我们"},{"spell":"我的"},{"spell":"我国"}]})"
                                 << "爱" << QStringList{"我们", "我的", "我国"};
        // clang-format on
    }
    void listKeepsItsWordsWhileALookupRuns()
    {
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        QFETCH(QString, more);
        QFETCH(QStringList, words);
        PageHarness h;
        h.answers.insert(typed, json(answer.toUtf8().constData()));
        QVERIFY(h.load());
        h.type(typed);
        QVERIFY(h.settled());
        QQuickItem *list = qobject_cast<QQuickItem *>(h.candidate());
        // Establishes what the list draws before anything changes; the two comparisons further
        // down use the same words.
        QTRY_COMPARE(drawnWords(list), words);
        // Set before the typing, so that the answer to the new text stays out and the page remains
        // in its loading state until the test lets go.
        h.held = true;
        h.type(more);
        QTRY_VERIFY(h.translate().loading());
        QCOMPARE(h.translate().input(), typed + more);
        // Gives changes that were queued by the typing a chance to reach the list, so that a brief
        // wrong drawing is caught here and not just after the wait.
        QCoreApplication::processEvents();
        QCOMPARE(drawnWords(list), words);
        QTest::qWait(40); // a few turns of the event loop while the answer is awaited
        QCOMPARE(drawnWords(list), words);
        // The answer must be let through before settling, as the page would otherwise go on
        // loading.
        h.held = false;
        QVERIFY(h.settled());
        QCOMPARE(h.requests.last().query, typed + more);
    }

    // With a list on screen the typed letters are the overlay's; the text being composed
    // with an input method is the text area's own and must show, underlined as the input
    // method asks.
    void compositionIsDrawn()
    {
        PageHarness h;
        QVERIFY(serveAndType(h, QStringLiteral("hel")));
        QQuickItem *area = h.textArea();
        QVERIFY(h.find("typoOverlay")->isVisible());
        QRectF end;
        // The caret rectangle behind the third letter, that is, where the composition will begin.
        // It is read before the composition is sent, while the text laid out is just "hel".
        QMetaObject::invokeMethod(area, "positionToRectangle", Q_RETURN_ARG(QRectF, end), Q_ARG(int, 3));
        QTextCharFormat underline;
        underline.setFontUnderline(true);
        const QString preedit = QStringLiteral("shijie");
        // The attributes are what an input method would send: an underline over all six letters,
        // and a visible caret behind the last. The sizes are cast because the attributes take int.
        QInputMethodEvent compose(preedit,
                                  {{QInputMethodEvent::TextFormat, 0, int(preedit.size()), underline},
                                   {QInputMethodEvent::Cursor, int(preedit.size()), 1, QVariant()}});
        QCoreApplication::sendEvent(area, &compose);
        QCOMPARE(area->property("preeditText").toString(), preedit);
        QVERIFY(!h.find("completion")->isVisible());
        QTest::qWait(30);
        const QImage shot = h.window->grabWindow();
        const QFontMetricsF metrics(area->property("font").value<QFont>());
        // The strip where "shijie" must appear: it begins at the end of "hel" and is as wide as
        // the six letters. The 4 added to the height make room for an underline below them.
        const QRectF composed(area->mapToScene(end.topRight()),
                              QSizeF(metrics.horizontalAdvance(preedit), end.height() + 4));
        const int ink = darkPixels(shot, composed.toAlignedRect());
        QVERIFY2(ink > 40, qPrintable(QString::number(ink)));
        // An underline: a row under the letters dark nearly all along.
        bool underlined = false;
        // Goes down from the middle of the strip and stops at the first row that qualifies. One
        // pixel is left out at either side, so a strip 52 wide has 50 pixels per row, of which
        // more than 40 must be dark. Separate letters leave too many gaps for that.
        for (int y = int(composed.center().y()); y <= int(composed.bottom()) && !underlined; ++y) {
            int row = 0;
            for (int x = int(composed.left()) + 1; x < int(composed.right()) - 1; ++x)
                row += darkInk(shot.pixelColor(x, y)) ? 1 : 0;
            underlined = row > (composed.width() - 2) * 0.8;
        }
        QVERIFY(underlined);
        // The typed letters still show beside it.
        QVERIFY(
            darkPixels(
                shot, QRectF(area->mapToScene(QPointF(0, end.top())), QSizeF(end.left(), end.height())).toAlignedRect())
            > 40);
    }

    // Committing an input-method word is one edit: one lookup of the new text, and the
    // composition before it asks for nothing.
    void committedCompositionIsLookedUpOnce()
    {
        PageHarness h;
        QVERIFY(serveAndType(h, QStringLiteral("hel")));
        // Drops the lookups made for "hel", so the counts below are those of the composition
        // alone.
        h.requests.clear();
        QQuickItem *area = h.textArea();
        // Three events, each replacing the preedit text of the one before, as when the syllable is
        // spelled out letter by letter. None of them changes the text itself.
        for (const QString &typed : {QStringLiteral("s"), QStringLiteral("sh"), QStringLiteral("shi")}) {
            QInputMethodEvent compose(typed, {{QInputMethodEvent::Cursor, int(typed.size()), 1, QVariant()}});
            QCoreApplication::sendEvent(area, &compose);
        }
        QTest::qWait(30);
        QCOMPARE(h.requests.size(), 0);
        QInputMethodEvent commit;
        // Commits a character that differs from the letters composed, so the text becomes "hel是"
        // with no trace of "shi".
        commit.setCommitString(QStringLiteral("是"));
        QCoreApplication::sendEvent(area, &commit);
        QCOMPARE(h.text(), QStringLiteral("hel是"));
        QVERIFY(h.settled());
        // Settling alone could end after the first lookup; the additional wait would let a second
        // one for the same edit appear.
        QTest::qWait(30);
        QCOMPARE(h.requests.size(), 1);
        QCOMPARE(h.requests.first().query, QStringLiteral("hel是"));
    }

    // A word longer than a line wraps; the typo overlay and the completion lay it out on
    // the same lines as the text area, and nothing is drawn under the pronunciation badges.
    void longWordWrapsAsTheTextArea_data()
    {
        // Both inputs have 28 characters. That is enough to wrap at the page's width, yet below
        // the length at which typing is no longer looked up.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("completed");
        // Broken inside the word, as the text area breaks a word longer than its line.
        // clang-format off
        QTest::newRow("a word longer than the line") << "PNEUMONOULTRAMICROSCOPICSILI"
                                                     << "pneumonoultramicroscopicsilicovolcanoconiosis";
        // The input starts with a capital and the candidate does not, so this row also needs a
        // completion that is matched regardless of case.
        QTest::newRow("words, broken between them") << "Wow, we swam with many whale"
                                                    << "wow, we swam with many whales today";
        // clang-format on
    }
    void longWordWrapsAsTheTextArea()
    {
        QFETCH(QString, typed);
        QFETCH(QString, completed);
        PageHarness h;
        h.answers.insert(
            typed,
            QJsonObject{{QStringLiteral("candidates"),
                         QJsonArray{QJsonObject{{QStringLiteral("spell"), completed}},
                                    QJsonObject{{QStringLiteral("spell"), QStringLiteral("pneumonia")}}}}});
        QVERIFY(h.load());
        h.type(typed);
        QVERIFY(h.settled());
        QQuickItem *area = h.textArea();
        QQuickItem *overlay = h.find("typoOverlay");
        QQuickItem *completion = h.find("completion");
        // The badges are checked as a group, through the item that holds the English one.
        QQuickItem *badges = h.find("speakEnglish")->parentItem();
        QTRY_VERIFY(overlay->isVisible());
        QVERIFY(completion->isVisible());
        QVERIFY(badges->isVisible());
        // A condition for the rest of the test: if the text fitted on one line, the comparisons
        // below would pass without showing anything about wrapping. The message gives the widths
        // in case a font changes that.
        QVERIFY2(area->property("lineCount").toInt() >= 2,
                 qPrintable(QStringLiteral("the word should wrap at this width: %1 in %2")
                                .arg(area->property("contentWidth").toReal())
                                .arg(area->width())));
        // Equal line counts and nearly equal heights together mean that the overlay breaks the
        // text as the text area does; otherwise its letters would drift away from the caret.
        QCOMPARE(overlay->property("lineCount").toInt(), area->property("lineCount").toInt());
        QVERIFY(qAbs(overlay->height() - area->property("contentHeight").toReal()) < 2);
        const QRectF badgeRect = sceneRect(badges);
        const QRectF areaRect = sceneRect(area);
        // Neither layer may reach under the badges or beyond the text area's right edge. One unit
        // is allowed there for rounding.
        for (QQuickItem *layer : {overlay, completion}) {
            const QRectF r = sceneRect(layer);
            QVERIFY2(!r.intersects(badgeRect) && r.right() <= areaRect.right() + 1, qPrintable(layer->objectName()));
        }
        // The caret ends the wrapped tail, drawn on the last line.
        QTest::qWait(30);
        const QImage shot = h.window->grabWindow();
        // The caret stands at the end of the text, so a top above 0 shows that the end is on a
        // later line than the first.
        const QRectF caret = area->property("cursorRectangle").toRectF();
        QVERIFY(caret.top() > 0);
        // The part of the last line from its left edge to the caret, which is where the wrapped
        // remainder must have been drawn.
        const QRectF tail(area->mapToScene(QPointF(0, caret.top())), QSizeF(caret.left(), caret.height()));
        QVERIFY2(darkPixels(shot, tail.toAlignedRect()) > 40, "the wrapped tail is not drawn");
        // The completion goes on after the caret, within the text area.
        QVERIFY(completion->property("tailStart").toPointF().y() >= caret.top() - 1);
    }

    // The AI loading stripe lies at the foot of the candidate list.
    void aiStripeUnderTheCandidates()
    {
        PageHarness h;
        QVERIFY(serveAndType(h, QStringLiteral("hel")));
        // Holding the answer back keeps the page loading for as long as the stripe is examined.
        h.held = true;
        h.key(Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(h.translate().loading());
        QVERIFY(h.translate().isAI());
        QQuickItem *stripe = h.find("aiStripe");
        QTRY_VERIFY(stripe->isVisible());
        auto *list = qobject_cast<QQuickItem *>(h.candidate());
        QVERIFY(list->height() > 0);
        // Compares the lower edges in scene coordinates, because the two items need not share a
        // parent.
        QCOMPARE(stripe->mapToScene(QPointF(0, stripe->height())).y(),
                 list->mapToScene(QPointF(0, list->height())).y());
        // In the list's own bottom margin: no word under it.
        for (QQuickItem *word : allNamed(list, "candidateWord"))
            QVERIFY(!word->isVisible() || !sceneRect(word).intersects(sceneRect(stripe)));
        // Lets the held answer through, so that the test does not end with a lookup still open.
        h.held = false;
        QVERIFY(h.settled());
    }

    // Taking a candidate (Enter on it, or the completion with Right) is one edit: Ctrl+Z
    // gives back the typed text, which is looked up again.
    void takingACandidateIsOneUndoableEdit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("taken");
        // In the answer set up below, two Downs from no selection reach index 1, "hellow". Index 0
        // would be "hello" itself, and taking it would change nothing that could be undone.
        QTest::newRow("Enter on a candidate")
            << "hello" << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Return} << "hellow";
        QTest::newRow("Right takes the completion") << "hel" << QList<int>{Qt::Key_Right} << "hello";
    }
    void takingACandidateIsOneUndoableEdit()
    {
        QFETCH(QString, typed);
        QFETCH(QList<int>, keys);
        QFETCH(QString, taken);
        PageHarness h;
        serveWords(h);
        // Replaces the entry from serveWords. Its single candidate equals the input and would be
        // hidden, leaving no list to walk; three candidates keep the list on screen.
        h.answers.insert(QStringLiteral("hello"), json(R"({"word":{"explains":[{"definitions":["你好"]}]},
                                  "candidates":[{"spell":"hello"},{"spell":"hellow"},{"spell":"hellos"}]})"));
        QVERIFY(h.load());
        h.type(typed);
        QVERIFY(h.settled());
        for (int k : std::as_const(keys))
            h.key(Qt::Key(k));
        QTRY_COMPARE(h.text(), taken);
        QVERIFY(h.settled());
        // Pressed once. If taking the word were made of two edits, such as a removal and an
        // insertion, one undo would leave an empty or half-changed text.
        h.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(h.text(), typed);
        QVERIFY(h.settled());
        QCOMPARE(h.requests.last().query, typed);
        QCOMPARE(h.translate().input(), typed);
        // The answer for the typed text must be back as well, not just the text.
        QVERIFY(!h.translate().remote().isEmpty());
        // And Ctrl+Shift+Z takes it again.
        h.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(h.text(), taken);
    }

    // "外部词典" with a browser that opens the page, and with none that can: then the notice
    // says so.
    void externalDictionaryFailureIsShown_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("notice");
        QTest::newRow("opened") << 0 << false;
        QTest::newRow("no browser") << 3 << true;
        QTest::newRow("browser failed") << 4 << true;
    }
    // Puts a script called xdg-open in front of the real one, so no browser is opened. The script
    // notes the address it was given and ends with the exit code of the row.
    void externalDictionaryFailureIsShown()
    {
        QFETCH(int, exitCode);
        QFETCH(bool, notice);
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        const QString opened = bin.filePath(QStringLiteral("opened"));
        QFile script(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // printf writes the argument without a line break, so the file holds exactly the address.
        // arg() fills in %1 and %2 and leaves the shell's %s alone.
        script.write(
            QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n").arg(opened).arg(exitCode).toUtf8());
        // Closed before it is used: the content must be on disk, and Linux refuses to execute a
        // file that is still open for writing.
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        // The new directory comes first and so wins the search for the name, while the rest of the
        // path stays available.
        qputenv("PATH", bin.path().toLocal8Bit() + ':' + path);
        // Restores the path on every way out, including the early return of a failed QVERIFY.
        // Otherwise the tests after this one would run with a directory that has been deleted.
        const auto restore = qScopeGuard([&] { qputenv("PATH", path); });

        PageHarness h;
        QVERIFY(serveAndType(h, QStringLiteral("hello")));
        h.key(Qt::Key_9, Qt::ControlModifier);
        // Gives an empty string as long as the file is not there, so it can be polled until the
        // script has run.
        const auto asked = [&] {
            QFile got(opened);
            return got.open(QIODevice::ReadOnly) ? QString::fromUtf8(got.readAll()) : QString();
        };
        QTRY_VERIFY(asked().endsWith(QLatin1String("/hello")));
        if (notice) {
            QTRY_VERIFY(h.frontEnd.global()->notificationShown());
            QCOMPARE(h.frontEnd.global()->notificationText(), QStringLiteral("无法打开外部词典"));
        } else {
            // The script writes its file before it exits, so a notice would come later than the
            // address. The wait gives it the chance to appear.
            QTest::qWait(100);
            QVERIFY(!h.frontEnd.global()->notificationShown());
        }
    }

    // The row's keys work only while the row is shown. For "hello", Ctrl+6 asks for the "form"
    // kind; for the sentence the row is hidden, and Ctrl+7 must neither send a request nor change
    // the kind.
    void featureRow()
    {
        PageHarness h;
        serveWords(h);
        h.answers.insert(QStringLiteral("how are you"), json(R"({"translations":[{"translation":"你好吗"}]})"));
        QVERIFY(h.load());
        h.type(QStringLiteral("hello"));
        QVERIFY(h.settled());
        QQuickItem *row = h.find("featureRow");
        QVERIFY(row->isVisible());
        h.key(Qt::Key_6, Qt::ControlModifier);
        QTRY_COMPARE(h.requests.last().kind, QStringLiteral("form"));
        QCOMPARE(h.requests.last().engine, QString());
        QVERIFY(h.settled());
        QCOMPARE(h.text(), QStringLiteral("hello")); // the digit never reached the text
        h.key(Qt::Key_A, Qt::ControlModifier);
        h.type(QStringLiteral("how are you"));
        QVERIFY(h.settled());
        QVERIFY(!row->isVisible()); // a sentence result has no feature row
        // Taken after the sentence has settled, so a request counted beyond this one could only
        // come from Ctrl+7.
        const qsizetype sent = h.requests.size();
        h.key(Qt::Key_7, Qt::ControlModifier); // ... and its keys do nothing
        QTest::qWait(30);
        QCOMPARE(h.requests.size(), sent);
        QCOMPARE(h.translate().kind(), QStringLiteral("prefix"));
    }

    void polishMarksChanges_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("polished");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("marked");
        QTest::addColumn<bool>("word");
        // By word: "has" is dropped and shown nowhere, "have" and "big " are marked.
        // clang-format off
        QTest::newRow("english by word") << "I has a dog." << "I have a big dog." << "I have a big dog." << 2 << false;
        // By character for Chinese.
        QTest::newRow("chinese by character") << "我喜欢狗" << "我很喜欢猫" << "我很喜欢猫" << 2 << false;
        // A word's translation rewrites nothing: drawn plain.
        QTest::newRow("a single word") << "hello" << "你好" << "你好" << 0 << true;
        // clang-format on
    }
    void polishMarksChanges()
    {
        QFETCH(QString, input);
        QFETCH(QString, polished);
        QFETCH(QString, shown);
        QFETCH(int, marked);
        QFETCH(bool, word);
        PageHarness h;
        // Answers each request with the row's polished text, whatever was asked. The answer is
        // built as JSON text in a string value.
        h.service = [&](const PageRequest &) -> Result<QJsonValue> {
            QJsonObject answer{
                {QStringLiteral("translations"), QJsonArray{QJsonObject{{QStringLiteral("translation"), polished}}}}};
            // The mere presence of "word" makes this a word result, even with an empty list of
            // explanations; that is what switches the marking off.
            if (word)
                answer.insert(QStringLiteral("word"), QJsonObject{{QStringLiteral("explains"), QJsonArray{}}});
            return QJsonValue(QString::fromUtf8(QJsonDocument(answer).toJson()));
        };
        // The store is switched to polishing before the page loads, so the first lookup already
        // uses that model.
        h.translate().setModel(QStringLiteral("polish"));
        QVERIFY(h.load(QStringLiteral("polish")));
        QGuiApplication::clipboard()->setText(input);
        h.key(Qt::Key_V, Qt::ControlModifier);
        QVERIFY(h.settled());
        QCOMPARE(h.requests.last().model, QStringLiteral("polish"));
        QQuickItem *text = h.itemWith("chipShown", false);
        QVERIFY(text);
        // `plainText` is the text without the marking around it, so it must be exactly what the
        // row expects to see.
        QCOMPARE(text->property("plainText").toString(), shown);
        QCOMPARE(text->property("marked").toInt(), marked);
    }

    void examplesHighlightLiterally_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("shown");
        // Matches ignore case and are shown in the query's own spelling: with "f(x", both "F(x"
        // and "f(x" are found, giving 2 marks, and the capital turns small.
        QTest::addColumn<int>("marked");
        // clang-format off
        QTest::newRow("parenthesis") << "f(x" << "Let F(x) be f(x)." << "Let f(x) be f(x)." << 2;
        // "C+" is found once and the second plus follows unmarked. The lone "c" at the end has no
        // plus, so it is no match; read as a regular expression, "c+" would have marked it too.
        QTest::newRow("plus") << "c+" << "C++ is not c." << "c++ is not c." << 1;
        // The tags in the sentence are part of its text and have to be seen as typed, while "Run"
        // between them is still found and marked.
        QTest::newRow("markup stays text") << "run" << "<b>Run</b> & <i>hide</i>" << "<b>run</b> & <i>hide</i>" << 1;
        // clang-format on
    }
    void examplesHighlightLiterally()
    {
        QFETCH(QString, query);
        QFETCH(QString, sentence);
        QFETCH(QString, shown);
        QFETCH(int, marked);
        PageHarness h;
        // An empty "word" object is enough here; the test needs only the examples. The translation
        // carries tags as well, to check that they are not rendered.
        const QJsonObject answer{
            {QStringLiteral("word"), QJsonObject{}},
            {QStringLiteral("examples"),
             QJsonArray{QJsonObject{{QStringLiteral("source"), sentence},
                                    {QStringLiteral("translation"), QStringLiteral("<b>译</b>")}}}}};
        h.answers.insert(query, answer);
        QVERIFY(h.load());
        h.type(query);
        QVERIFY(h.settled());
        QQuickItem *source = h.find("exampleSource");
        // On failure the message joins the text, the last query and the answer held by the store,
        // which tells a mistyped query from an answer that was not shown.
        QVERIFY2(source && source->isVisible(),
                 qPrintable(h.text() + QLatin1Char('|') + h.requests.last().query + QLatin1Char('|')
                            + QString::fromUtf8(QJsonDocument(h.translate().remote()).toJson(QJsonDocument::Compact))));
        QCOMPARE(source->property("marked").toInt(), marked);
        QCOMPARE(source->property("plainText").toString(), shown);
        // The store's example is left as it came.
        QCOMPARE(h.translate()
                     .remote()
                     .value(QStringLiteral("examples"))
                     .toArray()
                     .at(0)
                     .toObject()
                     .value(QStringLiteral("source"))
                     .toString(),
                 sentence);
        QVERIFY(visibleText(h.page, QStringLiteral("<b>译</b>")) == nullptr); // TextEdit, not Text
    }

    // The translation has a box of its own that stops growing at 250 and scrolls from there on, so
    // a long answer does not stretch the page without limit.
    void longTranslationScrolls()
    {
        PageHarness h;
        QString longText;
        // Forty copies of the sentence, to be far taller than the box whatever the font.
        for (int i = 0; i < 40; ++i)
            longText += QStringLiteral("这是一段很长的翻译文字，用来检查区域的高度。");
        const QJsonObject answer{
            {QStringLiteral("translations"), QJsonArray{QJsonObject{{QStringLiteral("translation"), longText}}}}};
        h.answers.insert(QStringLiteral("long"), answer);
        QVERIFY(h.load());
        h.type(QStringLiteral("long"));
        QVERIFY(h.settled());
        QQuickItem *scroll = h.find("translationScroll");
        QVERIFY(scroll && scroll->isVisible());
        QTRY_COMPARE(scroll->height(), 250.0);
        QVERIFY(scroll->property("contentHeight").toReal() > 250);
        // The page may add up to 200 around the box. Had it grown with the content instead of the
        // box, it would be over this.
        QVERIFY(h.page->implicitHeight() < 250 + 200);
        // The lines below the box fade out until the end is scrolled into view.
        QQuickItem *more = h.find("translationMoreBelow");
        QVERIFY(more && more->isVisible());
        // Scrolls to the very end: with a content height of 900, contentY becomes 900 - 250 = 650.
        // Nothing is left below then, so the fade must go.
        scroll->setProperty("contentY", scroll->property("contentHeight").toReal() - scroll->height());
        QTRY_VERIFY(!more->isVisible());
    }

    // A speech engine that cannot be used must not leave the badge looking busy; the user gets a
    // notice instead.
    void speechThatCannotStartShowsANotice()
    {
        PageHarness h;
        QVERIFY(serveAndType(h, QStringLiteral("hello")));
        QQuickItem *english = h.find("speakEnglish");
        QTRY_VERIFY(english && english->isVisible());
        QObject *speaker = english->property("speaker").value<QObject *>();
        // Set before the key is pressed, so that the attempt to speak meets an engine name that
        // does not exist.
        speaker->setProperty("engine", QStringLiteral("no-such-engine"));
        h.key(Qt::Key_O, Qt::ControlModifier); // the badge's key
        // These checks do not wait: as soon as the key has been handled, nothing may be speaking
        // or loading and the notice must be up.
        QCOMPARE(speaker->property("speaking").toString(), QString());
        QCOMPARE(english->property("loading").toBool(), false);
        QVERIFY(h.frontEnd.global()->notificationShown());
        QVERIFY(h.frontEnd.global()->notificationText().contains(QStringLiteral("朗读")));
    }

    // Pictures of the page for people to look at (build/screenshots/translation-*.png).
    void screenshots()
    {
        // WORDLARK_BINARY_DIR has to be defined by the build as a string literal, since it is
        // joined to the next literal at compile time.
        const QString dir = QStringLiteral(WORDLARK_BINARY_DIR "/screenshots");
        QDir().mkpath(dir);
        // A QVERIFY that fails in this lambda marks the test as failed but returns from the lambda
        // only, so the remaining pictures are still attempted.
        const auto save = [&](PageHarness &h, const QByteArray &name) {
            QTest::qWait(350); // fades and the caret settle
            const QImage shot = h.window->grabWindow();
            QVERIFY(!shot.isNull());
            QVERIFY(shot.save(dir + QStringLiteral("/translation-%1.png").arg(QLatin1String(name))));
        };
        {
            PageHarness h;
            serveWords(h);
            QVERIFY(h.load());
            h.type(QStringLiteral("hello"));
            QVERIFY(h.settled());
            save(h, "word");
            h.key(Qt::Key_A, Qt::ControlModifier);
            h.type(QStringLiteral("hwllo"));
            QVERIFY(h.settled());
            save(h, "typo");
            h.key(Qt::Key_A, Qt::ControlModifier);
            h.type(QStringLiteral("hel"));
            QVERIFY(h.settled());
            save(h, "completion");
            // Two Downs, so that the picture shows an expanded list with its second word selected.
            h.key(Qt::Key_Down);
            h.key(Qt::Key_Down);
            save(h, "expanded");
        }
        // Wrapped typing with its completion, a composition over a list, the list and the AI
        // stripe while a slow lookup runs; in both styles.
        for (const bool sketch : {false, true}) {
            // Adds the style to the name; without it the second round would overwrite the pictures
            // of the first.
            const auto name = [&](const char *what) { return QByteArray(what) + (sketch ? "-sketch" : ""); };
            PageHarness h;
            serveWords(h);
            // Set before the page loads, so that it is drawn in this style from the start.
            h.frontEnd.setting()->setSketchStyle(sketch);
            h.answers.insert(
                QStringLiteral("PNEUMONOULTRAMICROSCOPICSILI"),
                json(
                    R"({"candidates":[{"spell":"pneumonoultramicroscopicsilicovolcanoconiosis"},{"spell":"pneumonia"}]})"));
            QVERIFY(h.load());
            h.type(QStringLiteral("PNEUMONOULTRAMICROSCOPICSILI"));
            QVERIFY(h.settled());
            save(h, name("wrapped"));
            // Gives the short text the same candidates as the long one, for a completion much
            // longer than what was typed.
            h.answers.insert(QStringLiteral("pneumono"),
                             h.answers.value(QStringLiteral("PNEUMONOULTRAMICROSCOPICSILI")));
            h.key(Qt::Key_A, Qt::ControlModifier);
            h.type(QStringLiteral("pneumono"));
            QVERIFY(h.settled());
            save(h, name("long-completion"));
            h.key(Qt::Key_A, Qt::ControlModifier);
            h.type(QStringLiteral("hel"));
            QVERIFY(h.settled());
            QTextCharFormat underline;
            underline.setFontUnderline(true);
            QInputMethodEvent compose(QStringLiteral("shijie"), {{QInputMethodEvent::TextFormat, 0, 6, underline}});
            QCoreApplication::sendEvent(h.textArea(), &compose);
            save(h, name("composing"));
            // An event without any text ends the composition, leaving "hel" as it was for the next
            // picture.
            QInputMethodEvent cancel;
            QCoreApplication::sendEvent(h.textArea(), &cancel);
            h.held = true;
            // With the answer held back, the candidates of "hel" stay on screen under the input
            // "helm".
            h.type(QStringLiteral("m"));
            QTRY_VERIFY(h.translate().loading());
            save(h, name("loading"));
            h.held = false;
            QVERIFY(h.settled());
            // Back to "hel", whose candidates the AI picture needs. The lookup must settle before
            // the answers are held again.
            h.key(Qt::Key_Backspace);
            QVERIFY(h.settled());
            h.held = true;
            h.key(Qt::Key_Return, Qt::ControlModifier);
            QTRY_VERIFY(h.translate().loading());
            save(h, name("ai-loading"));
            h.held = false;
            QVERIFY(h.settled());
        }
        {
            PageHarness h;
            // The key must equal the pasted text character for character, or the page would get no
            // scripted answer. The two translations show how several parts are put together.
            h.answers.insert(
                QStringLiteral("The weather is lovely today, let us go for a walk."),
                json(R"({"translations":[{"translation":"今天天气很好，"},{"translation":"我们去散步吧。"}]})"));
            QVERIFY(h.load());
            // Pasted, since a text of this length is not looked up while it is being typed.
            QGuiApplication::clipboard()->setText(QStringLiteral("The weather is lovely today, let us go for a walk."));
            h.key(Qt::Key_V, Qt::ControlModifier);
            QVERIFY(h.settled());
            save(h, "sentence");
        }
        {
            PageHarness h;
            h.answers.insert(
                QStringLiteral("I has went to the store yesterday and buyed some apple."),
                json(R"({"translations":[{"translation":"I went to the store yesterday and bought some apples."}]})"));
            h.translate().setModel(QStringLiteral("polish"));
            QVERIFY(h.load(QStringLiteral("polish")));
            QGuiApplication::clipboard()->setText(
                QStringLiteral("I has went to the store yesterday and buyed some apple."));
            h.key(Qt::Key_V, Qt::ControlModifier);
            QVERIFY(h.settled());
            save(h, "polish");
        }
    }
};

// Defines main() with the application object and runs the class. The .moc file must be included
// after it because a class with Q_OBJECT is declared in this .cpp and not in a header.
QTEST_MAIN(TestTranslationPage)
#include "tst_translationpage.moc"
