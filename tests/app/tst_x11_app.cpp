// The whole application on a real X server, driven as a user drives it: global shortcuts
// typed with xdotool while another application has the keyboard, the application menu's keys
// and the tray menu. The root views are still the placeholders, which only show and hide.
#include "app/Application.h"
#include "app/WindowShell.h"
#include "assistant/FrontEnd.h"
#include "assistant/HostChannel.h"
#include "assistant/LookupClient.h"
#include "assistant/ShortcutFacility.h"
#include "assistant/TranslateStore.h"
#include "platform/x11/X11QtConnection.h"
#include "platform/x11/X11TrayBackend.h"
#include "support/TempHome.h"
#include "support/X11Checks.h"
#include "support/X11Probe.h"
#include "support/X11Receiver.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QTest>

#include <memory>

using namespace wl;
using namespace wl::test;

namespace {

struct Shown {
    uint32_t id;
    QRect geometry; // root coordinates
};

// Every viewable window (any depth) that process `pid` owns, by _NET_WM_PID.
QList<Shown> viewableWindowsOf(qint64 pid, uint32_t under = 0)
{
    xcb_connection_t *c = x11::connection();
    if (!under)
        under = x11::rootWindow();
    QList<Shown> out;
    auto *tree = xcb_query_tree_reply(c, xcb_query_tree(c, under), nullptr);
    if (!tree)
        return out;
    const xcb_window_t *kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        const xcb_window_t w = kids[i];
        if (!x11::isViewable(w))
            continue;
        if (x11::readCardinal(w, x11::atom("_NET_WM_PID"), XCB_ATOM_CARDINAL) == quint32(pid)) {
            auto *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
            auto *t =
                xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, x11::rootWindow(), 0, 0), nullptr);
            if (g && t)
                out.append({w, QRect(t->dst_x, t->dst_y, g->width, g->height)});
            free(g);
            free(t);
        }
        out += viewableWindowsOf(pid, w);
    }
    free(tree);
    return out;
}

} // namespace

class TestX11App : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempHome> home;
    std::unique_ptr<Application> app;
    std::unique_ptr<X11Receiver> receiver;

    QQuickWindow *launcher() const { return app->shell().window(QStringLiteral("main")); }
    QQuickWindow *pick() const { return app->shell().window(QStringLiteral("pick")); }
    bool key(const char *keys) { return xdotool({QStringLiteral("key"), QString::fromLatin1(keys)}); }

    bool chooseInTray(const QString &id)
    {
        auto *tray = dynamic_cast<X11TrayBackend *>(app->trayBackend());
        if (!tray || !clickAt(tray->trayIcon()->geometry().center()))
            return false;
        QMenu *menu = tray->menu();
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 3000))
            return false;
        QAction *item = menu->findChild<QAction *>(id);
        return item && clickAt(menu->mapToGlobal(menu->actionGeometry(item).center()));
    }

    // Whether process `pid` has its launcher on screen.
    static bool launcherShown(qint64 pid)
    {
        X11Probe probe;
        for (const auto &w : probe.findByTitle(QStringLiteral("translator-app"), pid))
            if (w.mapped)
                return true;
        return false;
    }

    // A child registers its shortcuts a moment after start-up: press the launcher shortcut
    // until the child's launcher opens.
    bool pressUntilLauncherShown(qint64 pid)
    {
        return QTest::qWaitFor(
            [&] {
                key("ctrl+alt+space");
                return QTest::qWaitFor([pid] { return launcherShown(pid); }, 1000);
            },
            20000);
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        home = std::make_unique<TempHome>();
        app = std::make_unique<Application>();
        QVERIFY(app->start());
        receiver = std::make_unique<X11Receiver>(QRect(60, 560, 420, 260));
        QVERIFY(receiver->ok());
        // The launcher's front end registered the shortcuts once it started.
        QTRY_VERIFY(app->frontEnd(QStringLiteral("main"))->shortcuts()->registered(SettingShortcuts::Launcher)
                    != QString());
        QTRY_VERIFY(
            !app->frontEnd(QStringLiteral("main"))->shortcuts()->registered(SettingShortcuts::PickPolish).isEmpty());
        QVERIFY(!launcher()->isVisible());
        QVERIFY(!pick()->isVisible());
        // The tray icon is in the tray.
        auto *tray = dynamic_cast<X11TrayBackend *>(app->trayBackend());
        QVERIFY(tray);
        QTRY_VERIFY_WITH_TIMEOUT(tray->trayIcon()->geometry().isValid(), 5000);
        QTest::qWait(500); // embedded and drawn
    }

    void init()
    {
        if (launcher()->isVisible())
            key("ctrl+alt+space");
        QTRY_VERIFY(!viewable(launcher()));
        if (pick()->isVisible())
            key("ctrl+alt+c");
        QTRY_VERIFY(!viewable(pick()));
        QVERIFY(receiver->activate());
        receiver->clearTyped();
    }

    // The launcher shortcut, typed while another application has the keyboard, shows the
    // launcher on top with the keyboard; each way of hiding it gives the keyboard back there.
    void shortcutShowsLauncherAndHidingGivesTheKeyboardBack_data()
    {
        QTest::addColumn<QString>("hideKeys");
        QTest::newRow("Ctrl+W") << "ctrl+w";
        QTest::newRow("Esc") << "Escape";
        QTest::newRow("the shortcut again") << "ctrl+alt+space";
    }
    void shortcutShowsLauncherAndHidingGivesTheKeyboardBack()
    {
        QFETCH(QString, hideKeys);
        QVERIFY(key("ctrl+alt+space"));
        QTRY_VERIFY(viewable(launcher()));
        QTRY_VERIFY(focusIn(launcher()));
        QVERIFY(stackIndex(topLevelOf(idOf(launcher()))) > stackIndex(topLevelOf(receiver->id())));
        QVERIFY(receiver->typed().isEmpty()); // the shortcut itself did not reach it
        if (hideKeys == QLatin1String("ctrl+w"))
            screenshot(QStringLiteral("app-launcher-shown"));

        QVERIFY(xdotool({QStringLiteral("key"), hideKeys}));
        QTRY_VERIFY(!viewable(launcher()));
        QTRY_VERIFY(receiver->hasFocus());
        QVERIFY(
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("ok")}));
        QTRY_COMPARE(receiver->typed(), QStringLiteral("ok"));
    }

    // The pick shortcuts show the pick window next to the pointer, above the launcher when both
    // are up; once its content is in, it takes the keyboard (nothing is selected here: the
    // empty notice); pressed again, they hide it and the keyboard goes back.
    void pickShortcutsShowNextToThePointer_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::newRow("translate") << "ctrl+alt+c";
        QTest::newRow("polish") << "ctrl+alt+v";
    }
    void pickShortcutsShowNextToThePointer()
    {
        QFETCH(QString, keys);
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("1100"), QStringLiteral("150")}));
        QVERIFY(xdotool({QStringLiteral("key"), keys}));
        QTRY_VERIFY(viewable(pick()));
        QTRY_COMPARE(pick()->position(), QPoint(1105, 155));
        QTRY_VERIFY(focusIn(pick()));
        QVERIFY(xdotool({QStringLiteral("key"), keys}));
        QTRY_VERIFY(!viewable(pick()));
        QTRY_VERIFY(receiver->hasFocus());
        // (The capture's copy key reached the receiver; what it typed from here on is ours.)
        receiver->clearTyped();
        QVERIFY(
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("hi")}));
        QTRY_COMPARE(receiver->typed(), QStringLiteral("hi"));
    }

    void pickAboveLauncher()
    {
        // A move over the launcher hides the pick window; made just before the pick shortcut,
        // it must be handled before the shortcut's show, never after it (which hid the new
        // pick window).
        QVERIFY(key("ctrl+alt+space"));
        QTRY_VERIFY(focusIn(launcher()));
        const QPoint inside = launcher()->geometry().topLeft() + QPoint(30, 30);
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(inside.x()), QString::number(inside.y())}));
        QVERIFY(key("ctrl+alt+c"));
        QTRY_VERIFY(viewable(pick()));
        QTRY_VERIFY(stackIndex(idOf(pick())) > stackIndex(topLevelOf(idOf(launcher()))));
        QTRY_VERIFY(focusIn(pick()));
        screenshot(QStringLiteral("app-pick-above-launcher"));
        // The launcher shortcut with the launcher visible hides the launcher; the pick window
        // stays until its own shortcut.
        QVERIFY(key("ctrl+alt+space"));
        QTRY_VERIFY(!viewable(launcher()));
        QVERIFY(viewable(pick()));
    }

    // The tray: "切换显示" shows and hides the launcher, "应用设置..." opens it on the settings
    // page.
    // Out of the box the launcher looks words up in the dictionary the app carries: no service
    // configured, nothing else running.
    void typingLooksUpInTheBuiltInDictionary()
    {
        if (!QFile::exists(QStringLiteral(WORDLARK_BINARY_DIR "/share/wordlark/wordlark-dict.sqlite")))
            QSKIP("the dictionary database was not built");
        QVERIFY(LookupClient::defaultBaseUrl().startsWith(QStringLiteral("http://127.0.0.1:")));
        QVERIFY(LookupClient::defaultBaseUrl().endsWith(QStringLiteral("/api/v1")));
        TranslateStore *store = app->frontEnd(QStringLiteral("main"))->translate();
        bool answered = false;
        store->update(QStringLiteral("hel"));
        store->query(QStringLiteral("hel"), [&] { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
        QVERIFY(!store->isWord());
        QCOMPARE(store->firstCandidate(), QStringLiteral("help"));
        answered = false;
        store->update(QStringLiteral("hello"));
        store->query(QStringLiteral("hello"), [&] { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
        QVERIFY(store->isWord());
        QVERIFY2(store->translation().contains(QString::fromUtf8("喂")), qPrintable(store->translation()));
        store->clear();
    }

    void trayMenu()
    {
        QVERIFY(chooseInTray(QStringLiteral("toggle")));
        QTRY_VERIFY(viewable(launcher()));
        QVERIFY(chooseInTray(QStringLiteral("toggle")));
        QTRY_VERIFY(!viewable(launcher()));
        QVERIFY(chooseInTray(QStringLiteral("setting")));
        QTRY_VERIFY(viewable(launcher()));
        QCOMPARE(app->frontEnd(QStringLiteral("main"))->global()->nav(), QStringLiteral("setting"));
    }

    // Ctrl+Q in a panel ends the real process through the normal path: status 0, and the open
    // settings store is saved on the way out.
    void ctrlQQuitsNormally()
    {
        TempHome own;
        QProcess wordlark;
        wordlark.setProgram(QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark"));
        wordlark.setProcessChannelMode(QProcess::ForwardedChannels);
        // This test process holds the shortcuts; let the child have them.
        for (const char *a : {"Control+Alt+Space", "Control+Alt+C", "Control+Alt+V"})
            QVERIFY(app->frontEnd(QStringLiteral("main"))
                        ->host()
                        .globalShortcuts()
                        ->unregisterShortcut(QString::fromLatin1(a)));
        wordlark.start();
        QVERIFY(wordlark.waitForStarted());
        const QString settings = own.configDir() + QStringLiteral("/com.vintral.translator/.settings");
        // Once its launcher opens, quit from it.
        QVERIFY(pressUntilLauncherShown(wordlark.processId()));
        QVERIFY(!QFile::exists(settings));
        QVERIFY(key("ctrl+q"));
        QVERIFY(wordlark.waitForFinished(5000));
        QCOMPARE(wordlark.exitStatus(), QProcess::NormalExit);
        QCOMPARE(wordlark.exitCode(), 0);
        QVERIFY(QFile::exists(settings));
    }

    // The tray's "退出应用" ends the real process at once with status 0, without the normal
    // exit path: the open settings store is not saved.
    void trayExitEndsAtOnce()
    {
        TempHome own;
        QProcess wordlark;
        wordlark.setProgram(QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark"));
        wordlark.setProcessChannelMode(QProcess::ForwardedChannels);
        wordlark.start();
        QVERIFY(wordlark.waitForStarted());
        const QString settings = own.configDir() + QStringLiteral("/com.vintral.translator/.settings");
        // Its tray icon: the one small window of the child on screen.
        QList<Shown> icon;
        QVERIFY(QTest::qWaitFor(
            [&] {
                icon = viewableWindowsOf(wordlark.processId());
                return icon.size() == 1 && icon.first().geometry.width() <= 64;
            },
            15000));
        // Its settings are loaded (the store is open) once its launcher shortcut works;
        // this process let go of the shortcuts in the test before.
        QVERIFY(pressUntilLauncherShown(wordlark.processId()));
        QVERIFY(key("Escape"));
        QTRY_VERIFY(!launcherShown(wordlark.processId()));
        // Click the icon where the tray has it now (the tray may still be laying its icons
        // out); the menu opens as a second window.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QList<Shown> shown = viewableWindowsOf(wordlark.processId());
                if (shown.size() == 2)
                    return true;
                if (shown.size() != 1 || !clickAt(shown.first().geometry.center()))
                    return false;
                return QTest::qWaitFor([&] { return viewableWindowsOf(wordlark.processId()).size() == 2; }, 1500);
            },
            10000));
        // Up selects its last item, "退出应用    Ctrl+Q".
        QTest::qWait(200);
        QVERIFY(key("Up"));
        QVERIFY(key("Return"));
        QVERIFY(wordlark.waitForFinished(5000));
        QCOMPARE(wordlark.exitStatus(), QProcess::NormalExit);
        QCOMPARE(wordlark.exitCode(), 0);
        QVERIFY(!QFile::exists(settings));
    }
};

QTEST_MAIN(TestX11App)
#include "tst_x11_app.moc"
