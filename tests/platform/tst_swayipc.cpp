// The sway IPC answer read for the window with the keyboard, and the pick window's anchor
// chosen from it.
#include "platform/wayland/SwayIpc.h"

#include <QTest>

using namespace wl;

namespace {

// A GET_TREE answer: root → output → workspace → the given windows (tiled and floating).
QByteArray tree(const QByteArray &tiled, const QByteArray &floating = {}, bool workspaceFocused = false)
{
    // Several windows are passed as one string joined with commas, and an empty argument leaves
    // its array empty. The closing brackets at the end match the workspace, output and root opened
    // here, so a new level needs its own pair.
    return R"({"type":"root","focused":false,"nodes":[{"type":"output","focused":false,"nodes":[
              {"type":"workspace","focused":)"
        + QByteArray(workspaceFocused ? "true" : "false")
        + R"(,"rect":{"x":0,"y":0,"width":1600,"height":1000},"nodes":[)" + tiled + R"(],"floating_nodes":[)" + floating
        + "]}]}]}";
}

// The name has the highest marker, %9, because arg() fills the lowest one left: it goes in last
// although it stands before the pid in the text. It is not escaped, so it must hold no quote or
// backslash.
QByteArray window(bool focused, const char *shell, int pid, int x, int y, int w, int h, const char *type = "con",
                  const char *name = "")
{
    return QStringLiteral(
               R"({"type":"%1","focused":%2,"shell":"%3","name":"%9","pid":%4,"rect":{"x":%5,"y":%6,"width":%7,"height":%8},"nodes":[]})")
        .arg(QLatin1String(type), focused ? QStringLiteral("true") : QStringLiteral("false"), QLatin1String(shell))
        .arg(pid)
        .arg(x)
        .arg(y)
        .arg(w)
        .arg(h)
        .arg(QLatin1String(name))
        .toUtf8();
}

} // namespace

// Each test hands a made-up answer straight to the parsing functions, so no sway has to run.
class TestSwayIpc : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void anchorOfThePickWindow_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QPoint>("anchor");
        // Must stay equal to the pointer that anchorOfThePickWindow() passes in, or the fallback
        // rows fail.
        const QPoint pointer(300, 40);
        // QRect's center() works with the last pixel inside: x runs from 800 to 1599, whose middle
        // rounds down to 1199, and y from 0 to 999 gives 499.
        QTest::newRow("native window with the keyboard: its middle") << tree(
            window(false, "xdg_shell", 11, 0, 0, 800, 1000) + "," + window(true, "xdg_shell", 12, 800, 0, 800, 1000))
                                                                     << QPoint(1199, 499);
        // The focused window is in floating_nodes here, so that list must be searched as well as
        // nodes. Its middle is (1000 + 1399) / 2 = 1199 and (100 + 299) / 2 = 199.
        QTest::newRow("floating native window")
            << tree(window(false, "xdg_shell", 11, 0, 0, 1600, 1000),
                    window(true, "xdg_shell", 12, 1000, 100, 400, 200, "floating_con"))
            << QPoint(1199, 199);
        QTest::newRow("X11 window with the keyboard: the pointer")
            << tree(window(true, "xwayland", 13, 0, 0, 1600, 1000)) << pointer;
        // 4242 stands for the app's own process id in all these tests.
        QTest::newRow("one of our own windows: the pointer")
            << tree(window(true, "xwayland", 4242, 0, 0, 500, 300)) << pointer;
        // The workspace node itself has the focus. It has a rect too, but its middle, 799 by 499,
        // must not be taken for a window's.
        QTest::newRow("an empty workspace has the keyboard: the pointer")
            << tree(window(false, "xdg_shell", 11, 0, 0, 1600, 1000), {}, true) << pointer;
        QTest::newRow("no answer: the pointer") << QByteArray() << pointer;
        QTest::newRow("not json: the pointer") << QByteArray("i3-ipc garbage{") << pointer;
    }
    void anchorOfThePickWindow()
    {
        QFETCH(QByteArray, json);
        QFETCH(QPoint, anchor);
        // Both steps are tested together: the focused window is read from the tree, then the
        // anchor is chosen from it, from the pointer and from our own process id.
        QCOMPARE(waylandPickAnchor(focusedWindowInTree(json), QPoint(300, 40), 4242), anchor);
    }

    // Where no pointer is known (natively, or the X pointer over no X window): the window
    // with the keyboard, else nothing, so that the caller chooses.
    void anchorWithoutAPointer_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<QPoint>>("anchor");
        QTest::newRow("native window with the keyboard: its middle")
            << tree(window(true, "xdg_shell", 12, 800, 0, 800, 1000)) << std::optional<QPoint>(QPoint(1199, 499));
        // An X11 window has the keyboard, yet its place is not used even when there is no pointer
        // to fall back on.
        QTest::newRow("X11 window with the keyboard: unknown")
            << tree(window(true, "xwayland", 13, 0, 0, 1600, 1000)) << std::optional<QPoint>();
        // This window is a native one, unlike in the row of the same kind above, so only the
        // process id can rule it out.
        QTest::newRow("one of our own windows: unknown")
            << tree(window(true, "xdg_shell", 4242, 0, 0, 500, 300)) << std::optional<QPoint>();
        QTest::newRow("an empty workspace: unknown")
            << tree(window(false, "xdg_shell", 11, 0, 0, 1600, 1000), {}, true) << std::optional<QPoint>();
        QTest::newRow("no answer: unknown") << QByteArray() << std::optional<QPoint>();
    }
    void anchorWithoutAPointer()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<QPoint>, anchor);
        QCOMPARE(waylandPickAnchor(focusedWindowInTree(json), std::optional<QPoint>(), 4242), anchor);
    }

    // The app's own window found by process and title, tiled or floating; another process's
    // window of the same title is not it.
    void ownWindowInTheTree_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QRect>("rect"); // empty: not found
        // The keyboard is in the other window, so the search cannot lean on the focus.
        QTest::newRow("floating") << tree(window(true, "xdg_shell", 11, 0, 0, 1600, 1000, "con", "field"),
                                          window(false, "xdg_shell", 4242, 120, 90, 550, 168, "floating_con", "pick"))
                                  << QRect(120, 90, 550, 168);
        QTest::newRow("tiled") << tree(window(false, "xdg_shell", 4242, 0, 0, 800, 1000, "con", "pick"))
                               << QRect(0, 0, 800, 1000);
        QTest::newRow("same title, other process")
            << tree(window(false, "xdg_shell", 11, 0, 0, 800, 1000, "con", "pick")) << QRect();
        // The wanted title is only the beginning of this one, which must not be enough.
        QTest::newRow("other title") << tree(window(false, "xdg_shell", 4242, 0, 0, 800, 1000, "con", "pickle"))
                                     << QRect();
        QTest::newRow("not json") << QByteArray("{") << QRect();
    }
    void ownWindowInTheTree()
    {
        QFETCH(QByteArray, json);
        QFETCH(QRect, rect);
        // A missing window becomes an empty QRect, so found and not found can be compared in the
        // same way.
        QCOMPARE(windowRectInTree(json, 4242, QStringLiteral("pick")).value_or(QRect()), rect);
    }

    // A window's criteria: its title matched exactly, whatever characters it holds, with no
    // escape that sway's quoting or the expression could read otherwise.
    void windowCriteria_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("criteria");
        QTest::newRow("plain") << QStringLiteral("translator-app")
                               << QStringLiteral("[pid=7 title=\"^translator-app$\"]");
        // Each special character is put in a bracket class of its own, such as [.] for a dot,
        // which makes it literal without a backslash.
        QTest::newRow("expression characters")
            << QStringLiteral("a.b (c)*") << QStringLiteral("[pid=7 title=\"^a[.]b [(]c[)][*]$\"]");
        // These four characters become a dot, which matches any one character in their place: the
        // quotes around hi give .hi. and the final ]^ gives two dots. The title's length and its
        // other characters still have to fit.
        QTest::newRow("quote, backslash, bracket, caret")
            << QStringLiteral("say \"hi\" \\ ]^") << QStringLiteral("[pid=7 title=\"^say .hi. . ..$\"]");
        // Characters outside ASCII go into the expression unchanged.
        QTest::newRow("Chinese") << QStringLiteral("取词") << QStringLiteral("[pid=7 title=\"^取词$\"]");
    }
    void windowCriteria()
    {
        QFETCH(QString, title);
        QFETCH(QString, criteria);
        QCOMPARE(swayWindowCriteria(7, title), criteria);
    }
};

// Only text and geometry are worked on, so neither a display nor a compositor is needed.
QTEST_GUILESS_MAIN(TestSwayIpc)
#include "tst_swayipc.moc"
