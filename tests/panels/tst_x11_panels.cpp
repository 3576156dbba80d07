// The panels on a real X server with a window manager: another application's window has the
// keyboard; the launcher takes it on show and gives it back on hide; the pick window shows
// next to the pointer without taking it, takes it on focus, gives it back on blur, stays
// above the launcher, and does not take the keyboard when clicked.
#include "app/AppConfig.h"
#include "app/WindowShell.h"
#include "host/CommandRegistry.h"
#include "host/CommandTable.h"
#include "panels/PanelCommands.h"
#include "panels/PanelStore.h"
#include "platform/x11/X11PanelBackend.h"
#include "platform/x11/X11PointerBackend.h"
#include "platform/x11/X11QtConnection.h"
#include "support/TempHome.h"
#include "support/X11Checks.h"
#include "support/X11Probe.h"
#include "support/X11Receiver.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>

#include <xcb/xcb.h>

#include <memory>
#include <optional>

using namespace wl;
using wl::test::X11Probe;
using wl::test::X11Receiver;
using namespace wl::test;

namespace {

// The windows, the X11 backends and the command table, as the app assembles them.
struct Harness {
    WindowShell shell;
    State state;
    std::unique_ptr<X11PanelBackend> panels;
    std::unique_ptr<X11PointerBackend> pointer;
    std::unique_ptr<PanelCommands> commands;
    HostServices services;
    CommandRegistry registry;
    QObject ui;

    bool start()
    {
        if (!shell.createWindows(appConfig()))
            return false;
        panels = std::make_unique<X11PanelBackend>();
        pointer = std::make_unique<X11PointerBackend>();
        commands = std::make_unique<PanelCommands>(
            state, *panels, *pointer, [this](const QString &label) -> QWindow * { return shell.window(label); }, &ui);
        services.panels = commands.get();
        services.hasWindows = true;
        installCommandTable(registry, services);
        return true;
    }
    QQuickWindow *main() const { return shell.window(QStringLiteral("main")); }
    QQuickWindow *pick() const { return shell.window(QStringLiteral("pick")); }

    // Runs a command and waits for its answer.
    bool call(const QString &name)
    {
        std::optional<Result<QJsonValue>> answer;
        registry.invoke(name, {}, QStringLiteral("main"), [&answer](Result<QJsonValue> r) { answer = std::move(r); });
        QDeadlineTimer deadline(5000);
        while (!answer && !deadline.hasExpired())
            QTest::qWait(5);
        return answer && answer->has_value();
    }
};

} // namespace

class TestX11Panels : public QObject
{
    Q_OBJECT

private:
    wl::test::TempHome m_home;
    Harness h;
    std::unique_ptr<X11Receiver> receiver;

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(h.start());
        receiver = std::make_unique<X11Receiver>(QRect(60, 560, 420, 260));
        QVERIFY(receiver->ok());
        QVERIFY(h.call(QStringLiteral("init_spotlight_main")));
        QVERIFY(h.call(QStringLiteral("init_spotlight_pick")));
    }

    void init()
    {
        h.call(QStringLiteral("hide_spotlight_pick"));
        h.call(QStringLiteral("hide_spotlight_main"));
        QVERIFY(receiver->activate());
        receiver->clearTyped();
    }

    // The launcher comes up above the other application, takes the keyboard, stays out of
    // the taskbar, and on hide the keyboard is back in the other application at once.
    void launcherTakesAndGivesBackTheKeyboard()
    {
        QVERIFY(h.call(QStringLiteral("show_spotlight_main")));
        QVERIFY(x11::isViewable(idOf(h.main())));
        QVERIFY(focusIn(h.main())); // the command returns once the focus is there
        QTRY_COMPARE(QGuiApplication::focusWindow(), h.main());
        QVERIFY(stackIndex(topLevelOf(idOf(h.main()))) > stackIndex(topLevelOf(receiver->id())));

        X11Probe probe;
        const auto found = probe.findByTitle(QStringLiteral("translator-app"), QCoreApplication::applicationPid());
        QCOMPARE(found.size(), 1);
        const QStringList state = found.first().netWmState;
        for (const char *s : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
            QVERIFY2(state.contains(QLatin1String(s)), qPrintable(state.join(' ')));
        QVERIFY(found.first().hasMotifNoDecorations);
        screenshot(QStringLiteral("panels-launcher-shown"));

        QVERIFY(h.call(QStringLiteral("hide_spotlight_main")));
        QVERIFY(receiver->hasFocus());
        QVERIFY(!x11::isViewable(idOf(h.main())));
        QVERIFY(
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("abc")}));
        QTRY_COMPARE(receiver->typed(), QStringLiteral("abc"));
    }

    // The pick window appears next to the pointer, above everything, without taking the
    // keyboard; focus takes it, blur gives it back before answering.
    void pickShowsWithoutTakingTheKeyboard()
    {
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("300")}));
        QVERIFY(h.call(QStringLiteral("set_pick_pos")));
        QVERIFY(h.call(QStringLiteral("show_spotlight_pick")));
        QVERIFY(h.call(QStringLiteral("set_pick_pos")));
        QTRY_COMPARE(h.pick()->position(), QPoint(705, 305));
        QTRY_VERIFY(x11::isViewable(idOf(h.pick())));
        QCOMPARE(topLevelOf(idOf(h.pick())), idOf(h.pick())); // not reparented: unmanaged
        QVERIFY(receiver->hasFocus());
        QVERIFY(
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("xy")}));
        QTRY_COMPARE(receiver->typed(), QStringLiteral("xy"));
        screenshot(QStringLiteral("panels-pick-shown"));

        QVERIFY(h.call(QStringLiteral("focus_spotlight_pick")));
        QVERIFY(focusIn(h.pick()));
        QTRY_COMPARE(QGuiApplication::focusWindow(), h.pick());

        QVERIFY(h.call(QStringLiteral("blur_spotlight_pick")));
        QVERIFY(receiver->hasFocus());
        QVERIFY(x11::isViewable(idOf(h.pick()))); // blur does not hide
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("z")}));
        QTRY_COMPARE(receiver->typed(), QStringLiteral("xyz"));

        // Hiding the pick window while it has the keyboard hands it back too.
        QVERIFY(h.call(QStringLiteral("focus_spotlight_pick")));
        QVERIFY(focusIn(h.pick()));
        QVERIFY(h.call(QStringLiteral("hide_spotlight_pick")));
        QVERIFY(receiver->hasFocus());
    }

    // A click on the pick window leaves the keyboard where it was.
    void clickOnPickKeepsTheKeyboardAway()
    {
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("900"), QStringLiteral("200")}));
        QVERIFY(h.call(QStringLiteral("set_pick_pos")));
        QVERIFY(h.call(QStringLiteral("show_spotlight_pick")));
        QTRY_VERIFY(x11::isViewable(idOf(h.pick())));
        QTRY_COMPARE(h.pick()->position(), QPoint(905, 205));
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("1000"), QStringLiteral("260"),
                         QStringLiteral("click"), QStringLiteral("1")}));
        QTest::qWait(300);
        QVERIFY(receiver->hasFocus());
    }

    // With both shown the pick window is above the launcher, also after the window manager
    // raises the launcher (a click on it, showing it again).
    void pickStaysAboveTheLauncher()
    {
        QVERIFY(h.call(QStringLiteral("show_spotlight_main")));
        const QRect launcher = h.main()->geometry();
        // Pointer near the launcher's top-left corner: the pick window overlaps it.
        const QPoint at = launcher.topLeft() + QPoint(40, 40);
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}));
        QVERIFY(h.call(QStringLiteral("set_pick_pos")));
        QVERIFY(h.call(QStringLiteral("show_spotlight_pick")));
        QVERIFY(h.call(QStringLiteral("set_pick_pos")));
        QTRY_VERIFY(x11::isViewable(idOf(h.pick())));
        const auto pickAbove = [this] { return stackIndex(idOf(h.pick())) > stackIndex(topLevelOf(idOf(h.main()))); };
        QTRY_VERIFY(pickAbove());

        // Click the launcher where the pick window does not cover it: the window manager
        // raises the launcher's frame; the pick window goes back on top.
        const QPoint free = launcher.bottomRight() - QPoint(40, 40);
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(free.x()), QString::number(free.y()),
                         QStringLiteral("click"), QStringLiteral("1")}));
        QTest::qWait(300);
        QTRY_VERIFY(pickAbove());
        QVERIFY(h.call(QStringLiteral("show_spotlight_main")));
        QTest::qWait(300);
        QTRY_VERIFY(pickAbove());

        screenshot(QStringLiteral("panels-pick-above-launcher"));
    }
};

QTEST_MAIN(TestX11Panels)
#include "tst_x11_panels.moc"
