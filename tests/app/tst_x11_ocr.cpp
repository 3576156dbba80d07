// "截图取词" in the whole application on a real X server: pictures of text shown in windows,
// the shortcut typed with XTEST, the region picked with the pointer (a drag, a click on a
// window) or the keyboard, or cancelled; then the text read from the still in the pick window
// with its answer from a loopback lookup service.
#include "app/Application.h"
#include "app/WindowShell.h"
#include "assistant/FrontEnd.h"
#include "assistant/HostChannel.h"
#include "assistant/PickStore.h"
#include "assistant/SettingShortcuts.h"
#include "platform/x11/X11QtConnection.h"
#include "screentext/ScreenTextReader.h"
#include "support/PickAppTest.h"
#include "support/PickBodyName.h"
#include "support/PictureWindow.h"
#include "support/QuickItems.h"
#include "support/TextPicture.h"
#include "support/X11Checks.h"
#include "views/pick/PickController.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

using namespace wl;
using namespace wl::test;

namespace {

CannedReply answer(const SeenRequest &r)
{
    return appleOrTranslation(r, QStringLiteral("读书对你有好处。"));
}

const QString word = QStringLiteral("apple");
const QString sentence = QStringLiteral("Reading is good for you.");
const QString secondSentence = QStringLiteral("Text on the other monitor");

} // namespace

class TestX11Ocr : public PickAppTest
{
    Q_OBJECT

private:
    std::unique_ptr<PictureWindow> wordWindow;
    std::unique_ptr<PictureWindow> sentenceWindow;
    std::unique_ptr<PictureWindow> secondMonitorWindow;

    ScreenTextReader *reader() const { return app->screenText(); }
    bool pointer(const QString &what, const QStringList &args = {}) { return xdotool(QStringList{what} + args); }
    bool moveTo(QPoint p)
    {
        return pointer(QStringLiteral("mousemove"), {QString::number(p.x()), QString::number(p.y())});
    }

    // Types the shortcut and waits until the picker is up and holds the keyboard and pointer.
    bool startPicking(QPoint at)
    {
        if (!moveTo(at) || !xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+x")}))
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

    bool drag(QPoint from, QPoint to, const QString &shotName = QString())
    {
        if (!moveTo(from) || !pointer(QStringLiteral("mousedown"), {QStringLiteral("1")}))
            return false;
        if (!moveTo((from + to) / 2) || !moveTo(to))
            return false;
        if (!shotName.isEmpty()) {
            if (!QTest::qWaitFor([this, to] { return reader()->overlays().size() > 0 && QCursor::pos() == to; }, 3000))
                return false;
            QTest::qWait(100); // the overlay has drawn the last move
            screenshot(shotName);
        }
        return pointer(QStringLiteral("mouseup"), {QStringLiteral("1")});
    }

    bool popUpSettled() { return pickSettled(15000); }

    // Where the picture's pixel `p` is on the screen.
    static QPoint onScreen(const PictureWindow &w, QPoint p) { return w.mapToGlobal(p); }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(prepareHome(&answer));

        app = std::make_unique<Application>();
        QVERIFY(app->start());
        QTRY_VERIFY_WITH_TIMEOUT(
            !app->frontEnd(QStringLiteral("main"))->shortcuts()->registered(SettingShortcuts::PickOcr).isEmpty(),
            10000);
        QCOMPARE(app->frontEnd(QStringLiteral("main"))->shortcuts()->registered(SettingShortcuts::PickOcr),
                 QStringLiteral("Control+Alt+X"));

        wordWindow = std::make_unique<PictureWindow>(textPicture({word}, latinFont, 20, false, QSize(220, 60)));
        wordWindow->setPosition(100, 120);
        wordWindow->show();
        sentenceWindow = std::make_unique<PictureWindow>(textPicture({sentence}, latinFont, 16, true));
        sentenceWindow->setPosition(100, 320);
        sentenceWindow->show();
        // On the second monitor, when the server has one.
        secondMonitorWindow = std::make_unique<PictureWindow>(textPicture({secondSentence}, latinFont, 18, false));
        secondMonitorWindow->setPosition(1400, 300);
        if (QGuiApplication::screens().size() > 1) {
            secondMonitorWindow->show();
            QVERIFY(QTest::qWaitForWindowExposed(secondMonitorWindow.get()));
        }
        QVERIFY(QTest::qWaitForWindowExposed(wordWindow.get()));
        QVERIFY(QTest::qWaitForWindowExposed(sentenceWindow.get()));
        QTRY_VERIFY(viewable(wordWindow.get()) && viewable(sentenceWindow.get()));
        QTest::qWait(200); // both pictures are drawn before the first still is taken
    }

    void init()
    {
        QVERIFY(hidePick());
        QVERIFY(!reader()->picking());
    }

    void cleanupTestCase()
    {
        wordWindow.reset();
        sentenceWindow.reset();
        secondMonitorWindow.reset();
        app.reset();
    }

    // A drag over a word: the pop-up shows the word read from the still, with its
    // explanations from the dictionary service at once.
    void dragOverAWordShowsItsExplanations()
    {
        const QPoint from = onScreen(*wordWindow, QPoint(2, 2));
        const QPoint to = onScreen(*wordWindow, QPoint(120, 50));
        QVERIFY(startPicking(from));
        QCOMPARE(reader()->overlays().size(), QGuiApplication::screens().size());
        QTest::qWait(100); // the overlay has drawn the window under the pointer
        screenshot(QStringLiteral("ocr-overlay-hover"));
        QVERIFY(drag(from, to, QStringLiteral("ocr-overlay-drag")));
        QTRY_VERIFY(!reader()->picking());
        QVERIFY(popUpSettled());
        QCOMPARE(controller()->source(), word);
        QCOMPARE(wl::test::bodyName(controller()->body()), QStringLiteral("explanations"));
        QTest::qWait(350); // the fade-in is over
        screenshot(QStringLiteral("ocr-pick-word"));
    }

    // The text read is shown above the answer, editable: a mended text is looked up again.
    void mendingTheReadTextLooksItUpAgain()
    {
        const QPoint from = onScreen(*wordWindow, QPoint(2, 2));
        QVERIFY(startPicking(from));
        QVERIFY(drag(from, onScreen(*wordWindow, QPoint(120, 50))));
        QVERIFY(popUpSettled());
        QQuickItem *field = findItem(pick()->contentItem(), QLatin1String("pickSourceField"));
        QVERIFY(field);
        QTRY_VERIFY(field->isVisible() && field->width() > 0);
        QCOMPARE(field->property("text").toString(), word);
        QTRY_VERIFY(focusIn(pick()));
        const QPoint middle = field->mapToGlobal(QPointF(field->width() / 2, field->height() / 2)).toPoint();
        QVERIFY(clickAt(middle));
        QTRY_VERIFY(field->hasActiveFocus());
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("apples are red")}));
        QTRY_COMPARE(controller()->source(), QStringLiteral("apples are red"));
        QTRY_COMPARE_WITH_TIMEOUT(wl::test::bodyName(controller()->body()), QStringLiteral("result"), 10000);
        QTest::qWait(350);
        screenshot(QStringLiteral("ocr-pick-mended"));
        // Enter from the field types the answer back, as from the result area.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_VERIFY(!controller()->isShow());
    }

    // A click on a window takes the whole window; the sentence's translation is offered
    // (light text on a dark ground).
    void clickOnAWindowReadsItWhole()
    {
        const QPoint at = onScreen(*sentenceWindow, QPoint(30, 10));
        QVERIFY(startPicking(at));
        QVERIFY(pointer(QStringLiteral("click"), {QStringLiteral("1")}));
        QVERIFY(popUpSettled());
        QCOMPARE(controller()->source(), sentence);
        QCOMPARE(wl::test::bodyName(controller()->body()), QStringLiteral("result"));
        QTest::qWait(350);
        screenshot(QStringLiteral("ocr-pick-sentence"));
        // Esc copies the answer once the pop-up has the keyboard.
        QTRY_VERIFY(focusIn(pick()));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY(!controller()->isShow());
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("读书对你有好处。"));
    }

    // Every monitor is covered; a region on the second one reads from its part of the still.
    void secondMonitor()
    {
        if (QGuiApplication::screens().size() < 2)
            QSKIP("the X server has one monitor");
        const QPoint at = secondMonitorWindow->mapToGlobal(QPoint(20, 10));
        QVERIFY(startPicking(at));
        QCOMPARE(reader()->overlays().size(), QGuiApplication::screens().size());
        QList<QRect> covered;
        for (QWindow *w : reader()->overlays())
            covered.append(w->geometry());
        for (QScreen *s : QGuiApplication::screens())
            QVERIFY(covered.contains(s->geometry()));
        QVERIFY(pointer(QStringLiteral("click"), {QStringLiteral("1")}));
        QVERIFY(popUpSettled());
        QCOMPARE(controller()->source(), secondSentence);
    }

    // The keyboard alone: the first arrow outlines the window under the pointer, Enter takes it.
    // The keys are the picker's while it holds the keyboard, also when one of the application's
    // own windows is given the focus meanwhile (the window manager may do that at any time: on a
    // loaded machine a late focus change after the pop-up before had closed did).
    void keyboardTakesARegion_data()
    {
        QTest::addColumn<bool>("focusMoves");
        QTest::newRow("focus stays") << false;
        QTest::newRow("focus moves to an own window while picking") << true;
    }
    void keyboardTakesARegion()
    {
        QFETCH(bool, focusMoves);
        QVERIFY(startPicking(onScreen(*sentenceWindow, QPoint(30, 10))));
        if (focusMoves) {
            xcb_connection_t *c = x11::connection();
            xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, idOf(wordWindow.get()), XCB_CURRENT_TIME);
            xcb_flush(c);
            QTRY_COMPARE(QGuiApplication::focusWindow(), wordWindow.get());
            QVERIFY(reader()->inputGrabbed());
        }
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Right")}));
        QTRY_VERIFY(reader()->picking());
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QVERIFY(popUpSettled());
        QCOMPARE(controller()->source(), sentence);
    }

    // Esc during the drag, a right click, or Esc before anything: nothing is left on screen,
    // nothing is looked up, and the focus never moved.
    void cancelLeavesNothing_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Esc during the drag") << "escape-dragging";
        QTest::newRow("right click") << "right-click";
        QTest::newRow("Esc at once") << "escape";
    }
    void cancelLeavesNothing()
    {
        QFETCH(QString, way);
        wordWindow->requestActivate();
        QTRY_VERIFY(focusIn(wordWindow.get()));
        const qsizetype asked = service->requests().size();
        const QPoint from = onScreen(*wordWindow, QPoint(2, 2));
        QVERIFY(startPicking(from));
        if (way == QLatin1String("escape-dragging")) {
            QVERIFY(pointer(QStringLiteral("mousedown"), {QStringLiteral("1")}));
            QVERIFY(moveTo(from + QPoint(60, 30)));
            QTRY_VERIFY(reader()->picking());
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
            QTRY_VERIFY(!reader()->picking());
            QVERIFY(pointer(QStringLiteral("mouseup"), {QStringLiteral("1")}));
        } else if (way == QLatin1String("right-click")) {
            QVERIFY(pointer(QStringLiteral("click"), {QStringLiteral("3")}));
        } else {
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        }
        QTRY_VERIFY(!reader()->picking());
        QTRY_VERIFY(reader()->overlays().isEmpty());
        QTest::qWait(300); // a pop-up would have been asked for by now
        QVERIFY(!viewable(pick()));
        QVERIFY(!controller()->isShow());
        QCOMPARE(service->requests().size(), asked);
        QVERIFY(focusIn(wordWindow.get()));
    }

    // A region with no text in it: the pop-up says so, and Esc closes it.
    void blankRegionSaysSo()
    {
        const QPoint from = onScreen(*wordWindow, QPoint(150, 5));
        QVERIFY(startPicking(from));
        QVERIFY(drag(from, from + QPoint(40, 40)));
        QVERIFY(popUpSettled());
        QCOMPARE(wl::test::bodyName(controller()->body()), QStringLiteral("failure"));
        QCOMPARE(controller()->error(), QStringLiteral("选区中没有文字"));
        // Enter closes a pop-up without an answer, typing nothing.
        QTRY_VERIFY(focusIn(pick()));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_VERIFY(!controller()->isShow());
    }

    // In a Wayland session there is no still to take: the pop-up says "截图取词" needs X11.
    void waylandSaysItNeedsX11()
    {
        qputenv("XDG_SESSION_TYPE", "wayland");
        QVERIFY(moveTo(QPoint(500, 500)));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+x")}));
        const bool settled = popUpSettled();
        qunsetenv("XDG_SESSION_TYPE");
        QVERIFY(settled);
        QVERIFY(!reader()->picking());
        QCOMPARE(wl::test::bodyName(controller()->body()), QStringLiteral("failure"));
        QVERIFY2(controller()->error().contains(QLatin1String("X11")), qPrintable(controller()->error()));
        QTest::qWait(350);
        screenshot(QStringLiteral("ocr-pick-wayland"));
    }
};

QTEST_MAIN(TestX11Ocr)
#include "tst_x11_ocr.moc"
