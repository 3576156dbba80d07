// A user's first word, end to end: the real app on a real X server, the launcher opened with
// its shortcut, a word typed with real key presses, and the answer read back from the
// accessibility tree that screen readers see (the built-in dictionary answers).
#include "app/Application.h"
#include "app/WindowShell.h"
#include "assistant/FrontEnd.h"
#include "assistant/SettingShortcuts.h"
#include "support/QuickItems.h"
#include "support/TempHome.h"
#include "support/X11Checks.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace wl;
using namespace wl::test;

namespace {

// Every (role, name) pair under `node`, depth-first.
void collect(QAccessibleInterface *node, QList<QPair<QAccessible::Role, QString>> &out, int depth = 0)
{
    if (!node || depth > 64)
        return;
    out.append({node->role(), node->text(QAccessible::Name)});
    for (int i = 0; i < node->childCount(); ++i)
        collect(node->child(i), out, depth + 1);
}

bool has(const QList<QPair<QAccessible::Role, QString>> &tree, QAccessible::Role role, const QString &name)
{
    for (const auto &[r, n] : tree)
        if (r == role && n == name)
            return true;
    return false;
}

} // namespace

class TestX11Translation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typedWordIsAnsweredOnScreen()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        TempHome home;
        Application app;
        QVERIFY(app.start());
        FrontEnd *main = app.frontEnd(QStringLiteral("main"));
        QTRY_VERIFY_WITH_TIMEOUT(main->shortcuts()->registered(SettingShortcuts::Launcher) != QString(), 10000);
        QQuickWindow *launcher = app.shell().window(QStringLiteral("main"));

        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")}));
        QTRY_VERIFY(viewable(launcher));
        QTRY_VERIFY(focusIn(launcher));
        QVERIFY(xdotool(
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("hwllo")}));

        // The typo is marked against "hello", which the list offers.
        QTRY_COMPARE(main->translate()->input(), QStringLiteral("hwllo"));
        QList<QPair<QAccessible::Role, QString>> tree;
        QTRY_VERIFY_WITH_TIMEOUT((tree.clear(), collect(QAccessible::queryAccessibleInterface(launcher), tree),
                                  has(tree, QAccessible::ListItem, QStringLiteral("hello"))),
                                 10000);
        screenshot(QStringLiteral("translation-app-typo"));

        // Tab walks to it, Enter takes it, and the explanation shows.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Tab")}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_COMPARE(main->translate()->input(), QStringLiteral("hello"));
        // The word's first definition (as the dictionary has it), a text that copies itself on
        // a click, under "释义".
        QTRY_VERIFY_WITH_TIMEOUT(main->translate()->explanations()->count() > 0, 10000);
        const QString definition = main->translate()->explanations()->rows().first().definitions.value(0);
        QVERIFY(!definition.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(
            (tree.clear(), collect(QAccessible::queryAccessibleInterface(launcher), tree),
             has(tree, QAccessible::StaticText, QStringLiteral("释义")) && has(tree, QAccessible::Button, definition)),
            10000);
        screenshot(QStringLiteral("translation-app-word"));
        QVERIFY(has(tree, QAccessible::Button, QStringLiteral("朗读英文")));
        // The window follows the answer's height.
        QQuickItem *page = findItem(launcher->contentItem(), QLatin1String("translationPage"));
        QVERIFY(page);
        QTRY_VERIFY(launcher->height() >= page->implicitHeight() + 20);
        QTest::qWait(300);
        screenshot(QStringLiteral("translation-app-word"));

        // A sentence: its translation, or, while no AI service is set up, the message saying so.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"),
                         QStringLiteral("The weather is lovely today, let us go for a walk.")}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_VERIFY_WITH_TIMEOUT(
            !main->translate()->loading() && main->translate()->input().endsWith(QLatin1String("walk.")), 20000);
        QTRY_VERIFY(!main->global()->error().isEmpty() || !main->translate()->translation().isEmpty());
        tree.clear();
        collect(QAccessible::queryAccessibleInterface(launcher), tree);
        if (main->translate()->translation().isEmpty())
            QVERIFY(has(tree, QAccessible::AlertMessage, main->global()->error()));
        QTest::qWait(300);
        screenshot(QStringLiteral("translation-app-sentence"));
    }

    // A middle click pastes the X selection (PRIMARY) into the input bar; like Ctrl+V it is
    // looked up also when the text is long (typing a long text is not).
    void middleClickPasteIsLookedUp()
    {
        TempHome home;
        Application app;
        QVERIFY(app.start());
        FrontEnd *main = app.frontEnd(QStringLiteral("main"));
        QTRY_VERIFY_WITH_TIMEOUT(main->shortcuts()->registered(SettingShortcuts::Launcher) != QString(), 10000);
        QQuickWindow *launcher = app.shell().window(QStringLiteral("main"));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")}));
        QTRY_VERIFY(viewable(launcher));
        QTRY_VERIFY(focusIn(launcher));
        QQuickItem *area = findItem(launcher->contentItem(), QLatin1String("first-focus"));
        QVERIFY(area);
        QTRY_VERIFY(area->hasActiveFocus());

        const QString text = QStringLiteral("A selection long enough to be a sentence, pasted.");
        QVERIFY(text.size() >= 30);
        QVERIFY(QGuiApplication::clipboard()->supportsSelection());
        QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
        const QPoint at = area->mapToGlobal(QPointF(area->width() / 2, area->height() / 2)).toPoint();
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}));
        QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("2")}));
        QTRY_COMPARE(main->translate()->input(), text);
        QVERIFY(main->translate()->miniInput());
        // Looked up: the answer (or the failure) has come for it.
        QTRY_VERIFY_WITH_TIMEOUT(!main->translate()->loading() && !main->translate()->inputChanged(), 20000);

        // Typed on, the long text is not looked up until Enter.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("End")}));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("x")}));
        QTRY_COMPARE(main->translate()->input(), text + QLatin1Char('x'));
        QTest::qWait(200);
        QVERIFY(main->translate()->inputChanged());
    }
};

QTEST_MAIN(TestX11Translation)
#include "tst_x11_translation.moc"
