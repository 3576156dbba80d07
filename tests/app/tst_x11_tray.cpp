// The tray item in a real system tray (trayer, XEmbed): the icon shows, a left click opens
// the menu, and choosing its items produces the host's reactions.
#include "app/TrayMenu.h"
#include "platform/x11/X11QtConnection.h"
#include "platform/x11/X11TrayBackend.h"
#include "support/X11Checks.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWindow>

using namespace wl;
using namespace wl::test;

namespace {

// True when the deepest viewable window at `p` belongs to this process.
bool ourWindowAt(QPoint p)
{
    xcb_connection_t *c = x11::connection();
    xcb_window_t w = x11::rootWindow();
    for (int depth = 0; depth < 16; ++depth) {
        auto *r = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, x11::rootWindow(), w, int16_t(p.x()), int16_t(p.y())), nullptr);
        const xcb_window_t child = r ? r->child : xcb_window_t(XCB_WINDOW_NONE);
        free(r);
        if (child == XCB_WINDOW_NONE)
            break;
        w = child;
    }
    for (QWindow *ours : QGuiApplication::allWindows())
        if (ours->handle() && xcb_window_t(ours->winId()) == w)
            return true;
    return false;
}

} // namespace

class TestX11Tray : public QObject
{
    Q_OBJECT

private:
    X11TrayBackend tray;
    QStringList events;
    int exits = 0;
    std::unique_ptr<TrayMenu> menu;

private slots:
    void initTestCase()
    {
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 5000);
        menu = std::make_unique<TrayMenu>(
            tray,
            [this](const QString &name, const QJsonValue &payload) {
                events << name + QLatin1Char('=') + payload.toString();
            },
            [this] { ++exits; });
        menu->install(QStringLiteral(":/icons/tray.png"));
        QVERIFY(tray.trayIcon()->isVisible());
        // Embedded in the tray: it has a place on the screen.
        QTRY_VERIFY_WITH_TIMEOUT(tray.trayIcon()->geometry().isValid() && !tray.trayIcon()->geometry().isEmpty(), 5000);
        QVERIFY(tray.trayIcon()->toolTip().isEmpty());
        // Embedded and drawn: the window under the icon's centre is ours.
        QTRY_VERIFY_WITH_TIMEOUT(ourWindowAt(tray.trayIcon()->geometry().center()), 5000);
    }

    void menuShowsTheItems()
    {
        QMenu *m = tray.menu();
        QStringList titles;
        for (QAction *a : m->actions())
            titles << (a->isSeparator() ? QStringLiteral("---") : a->text());
        QCOMPARE(titles,
                 (QStringList{QString::fromUtf8("切换显示"), QString::fromUtf8("应用设置..."), "---",
                              QString::fromUtf8("退出应用    Ctrl+Q")}));
        for (QAction *a : m->actions()) {
            QVERIFY(a->isEnabled());
            QVERIFY(!a->isCheckable());
            QVERIFY(a->icon().isNull());
            QVERIFY(a->shortcut().isEmpty());
        }
    }

    // Left click on the icon opens the menu; clicking an item chooses it.
    void chooseWithTheMouse_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("expectedExits");
        QTest::newRow("toggle") << "toggle" << QStringList{"toggle_window="} << 0;
        QTest::newRow("setting") << "setting" << QStringList{"open_setting="} << 0;
        QTest::newRow("exit") << "exit" << QStringList{} << 1;
    }
    void chooseWithTheMouse()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, expected);
        QFETCH(int, expectedExits);
        events.clear();
        exits = 0;
        QMenu *m = tray.menu();
        QVERIFY(clickAt(tray.trayIcon()->geometry().center()));
        QTRY_VERIFY(m->isVisible());
        QAction *item = m->findChild<QAction *>(id);
        QVERIFY(item);
        if (id == QLatin1String("toggle")) {
            QTest::qWait(300);
            screenshot(QStringLiteral("tray-menu-open"));
        }
        QVERIFY(clickAt(m->mapToGlobal(m->actionGeometry(item).center())));
        QTRY_VERIFY(!m->isVisible());
        QTRY_COMPARE(events, expected);
        QCOMPARE(exits, expectedExits);
    }
};

QTEST_MAIN(TestX11Tray)
#include "tst_x11_tray.moc"
