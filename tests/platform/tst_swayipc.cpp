// The sway IPC answer read for the window with the keyboard, and the pick window's anchor
// chosen from it.
#include "platform/wayland/SwayIpc.h"

#include <QTest>

using namespace wl;

namespace {

// A GET_TREE answer: root → output → workspace → the given windows (tiled and floating).
QByteArray tree(const QByteArray &tiled, const QByteArray &floating = {}, bool workspaceFocused = false)
{
    return R"({"type":"root","focused":false,"nodes":[{"type":"output","focused":false,"nodes":[
              {"type":"workspace","focused":)"
        + QByteArray(workspaceFocused ? "true" : "false")
        + R"(,"rect":{"x":0,"y":0,"width":1600,"height":1000},"nodes":[)" + tiled + R"(],"floating_nodes":[)" + floating
        + "]}]}]}";
}

QByteArray window(bool focused, const char *shell, int pid, int x, int y, int w, int h, const char *type = "con")
{
    return QStringLiteral(
               R"({"type":"%1","focused":%2,"shell":"%3","pid":%4,"rect":{"x":%5,"y":%6,"width":%7,"height":%8},"nodes":[]})")
        .arg(QLatin1String(type), focused ? QStringLiteral("true") : QStringLiteral("false"), QLatin1String(shell))
        .arg(pid)
        .arg(x)
        .arg(y)
        .arg(w)
        .arg(h)
        .toUtf8();
}

} // namespace

class TestSwayIpc : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void anchorOfThePickWindow_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QPoint>("anchor");
        const QPoint pointer(300, 40);
        QTest::newRow("native window with the keyboard: its middle") << tree(
            window(false, "xdg_shell", 11, 0, 0, 800, 1000) + "," + window(true, "xdg_shell", 12, 800, 0, 800, 1000))
                                                                     << QPoint(1199, 499);
        QTest::newRow("floating native window")
            << tree(window(false, "xdg_shell", 11, 0, 0, 1600, 1000),
                    window(true, "xdg_shell", 12, 1000, 100, 400, 200, "floating_con"))
            << QPoint(1199, 199);
        QTest::newRow("X11 window with the keyboard: the pointer")
            << tree(window(true, "xwayland", 13, 0, 0, 1600, 1000)) << pointer;
        QTest::newRow("one of our own windows: the pointer")
            << tree(window(true, "xwayland", 4242, 0, 0, 500, 300)) << pointer;
        QTest::newRow("an empty workspace has the keyboard: the pointer")
            << tree(window(false, "xdg_shell", 11, 0, 0, 1600, 1000), {}, true) << pointer;
        QTest::newRow("no answer: the pointer") << QByteArray() << pointer;
        QTest::newRow("not json: the pointer") << QByteArray("i3-ipc garbage{") << pointer;
    }
    void anchorOfThePickWindow()
    {
        QFETCH(QByteArray, json);
        QFETCH(QPoint, anchor);
        QCOMPARE(waylandPickAnchor(focusedWindowInTree(json), QPoint(300, 40), 4242), anchor);
    }
};

QTEST_GUILESS_MAIN(TestSwayIpc)
#include "tst_swayipc.moc"
