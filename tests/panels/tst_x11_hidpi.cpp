// Pick-window placement with the screen scaled by 2 (QT_SCALE_FACTOR): the pointer the X
// server reports in device pixels becomes logical points, and the window lands 5 points (10
// pixels) right of and below it.
#include "app/AppConfig.h"
#include "app/WindowShell.h"
#include "panels/PanelCommands.h"
#include "panels/PanelStore.h"
#include "platform/x11/X11PanelBackend.h"
#include "platform/x11/X11PointerBackend.h"
#include "platform/x11/X11QtConnection.h"
#include "support/TempHome.h"
#include "support/X11Checks.h"

#include <QApplication>
#include <QCursor>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

#include <cstdlib>

using namespace wl;
using namespace wl::test;

namespace {

// Top-left corner of a top-level window in device pixels, as the X server has it.
QPoint devicePosition(uint32_t window)
{
    xcb_connection_t *c = x11::connection();
    auto *r =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, x11::rootWindow(), 0, 0), nullptr);
    const QPoint p = r ? QPoint(r->dst_x, r->dst_y) : QPoint(-1, -1);
    std::free(r);
    return p;
}

} // namespace

class TestX11HiDpi : public QObject
{
    Q_OBJECT

private slots:
    void pickLandsNextToThePointer()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
        TempHome home;
        WindowShell shell;
        QVERIFY(shell.createWindows(appConfig()));
        State state;
        X11PanelBackend panels;
        X11PointerBackend pointer;
        QObject ui;
        PanelCommands commands(
            state, panels, pointer, [&shell](const QString &l) -> QWindow * { return shell.window(l); }, &ui);
        commands.initSpotlightPick();

        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("701"), QStringLiteral("301")}));
        QTRY_COMPARE(pointer.pointerPosition(), QPoint(350, 150));
        // Qt's own mapping agrees, up to its rounding of the half point (we truncate).
        QVERIFY((QCursor::pos() - QPoint(350, 150)).manhattanLength() <= 2);

        commands.setPickPos();
        commands.showSpotlightPick();
        commands.setPickPos();
        QQuickWindow *pick = shell.window(QStringLiteral("pick"));
        QTRY_COMPARE(pick->position(), QPoint(355, 155));
        QTRY_VERIFY(viewable(pick));
        QTRY_COMPARE(devicePosition(idOf(pick)), QPoint(710, 310));
        commands.hideSpotlightPick();
    }
};

int main(int argc, char **argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestX11HiDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11_hidpi.moc"
