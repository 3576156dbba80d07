// The panel commands through the command table, on the recording panel backend: the exact
// native sequence of each command is the assertion.
#include "host/CommandRegistry.h"
#include "host/CommandTable.h"
#include "panels/PanelCommands.h"
#include "panels/PanelStore.h"
#include "platform/fake/FakePanelBackend.h"
#include "platform/fake/FakePointerBackend.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <chrono>
#include <future>
#include <memory>
#include <optional>

using namespace wl;

namespace {

// The lists are compared whole, so the order of the messages counts as much as their arguments.
// Apart from the window name, the two differ only in the level: 3 for main, 4 for pick.
const QStringList kInitMain{"main.adopt", "main.setLevel(3)", "main.setCollectionBehaviour(266)",
                            "main.setStyleMask(128)"};
const QStringList kInitPick{"pick.adopt", "pick.setLevel(4)", "pick.setCollectionBehaviour(266)",
                            "pick.setStyleMask(128)"};

// Two windows, the panel store, the recording backend and the command table over them.
struct Fixture {
    // Declaration order matters here: members are destroyed in reverse, so the registry, the
    // services and the commands go before the windows, store, backends and UI object that the
    // commands were built over.
    QWindow main;
    QWindow pick;
    State state;
    FakePanelBackend panels;
    FakePointerBackend pointer;
    QObject ui;
    std::unique_ptr<PanelCommands> commands;
    HostServices services;
    CommandRegistry registry;

    Fixture()
    {
        // Expected calls and the fake's state are looked up under these names, as in "main.adopt"
        // or isShown("pick"), so they must match the labels the resolver below accepts.
        main.setObjectName(QStringLiteral("main"));
        pick.setObjectName(QStringLiteral("pick"));
        commands = std::make_unique<PanelCommands>(
            state, panels, pointer,
            [this](const QString &label) -> QWindow * {
                // A label other than these two resolves to no window. The lambda holds `this`, so
                // the fixture has to stay where it was built.
                return label == QLatin1String("main") ? &main : label == QLatin1String("pick") ? &pick : nullptr;
            },
            &ui);
        services.panels = commands.get();
        // A default HostServices makes the window commands reject, as the headless test at the end
        // relies on, so this flag and the pointer above are set before the table is installed.
        services.hasWindows = true;
        installCommandTable(registry, services);
    }

    // Runs a command as `window` and waits (bounded) for its answer.
    std::optional<Result<QJsonValue>> call(const QString &name, const QString &window = QStringLiteral("main"))
    {
        std::optional<Result<QJsonValue>> answer;
        registry.invoke(name, {}, window, [&answer](Result<QJsonValue> r) { answer = std::move(r); });
        QDeadlineTimer deadline(2000);
        // A synchronous answer skips this loop. For a command that works on another thread,
        // qWait() keeps the event loop turning, so work queued to this thread can run while the
        // test waits.
        while (!answer && !deadline.hasExpired())
            QTest::qWait(5);
        return answer;
    }
};

// A panel that, in the middle of each native message, checks from another thread that the
// store is free to read — the lock must not be held across native calls.
class ProbingPanel : public NativePanel
{
public:
    // Both references are borrowed: the store and the log must outlive every panel, which the test
    // ensures by declaring them before the backend.
    ProbingPanel(State &state, QStringList &log)
        : m_state(state)
        , m_log(log)
    {
    }
    // Arguments are dropped in all these overrides. What is recorded is just which message came
    // and whether the store could be read at that moment.
    void setLevel(int) override { probe("setLevel"); }
    void setCollectionBehaviour(unsigned long) override { probe("setCollectionBehaviour"); }
    void setStyleMask(unsigned long) override { probe("setStyleMask"); }
    // Returning null does not end the show sequence: the test still expects makeFirstResponder
    // right after this call.
    QObject *contentView() override
    {
        probe("contentView");
        return nullptr;
    }
    void makeFirstResponder(QObject *) override { probe("makeFirstResponder"); }
    void orderFrontRegardless() override { probe("orderFrontRegardless"); }
    void makeKey() override { probe("makeKey"); }
    void resignKey() override { probe("resignKey"); }
    void orderOut() override { probe("orderOut"); }

private:
    // Starts a store read on a second thread while the caller is still inside the native message,
    // then logs the message name, with " (store locked)" added if the read did not finish in time.
    void probe(const char *what)
    {
        // launch::async is needed: a deferred task would never report ready to wait_for() and
        // would be logged as locked. The value read is of no interest, only that the read
        // completes.
        auto reader = std::async(std::launch::async, [this] { return m_state.read(State::Slot::Pick).has_value(); });
        // Two seconds is far more than a free read needs, so a slow thread start is not mistaken
        // for a held lock.
        const bool free = reader.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
        m_log << QString::fromLatin1(what) + (free ? QString() : QStringLiteral(" (store locked)"));
        reader.wait();
    }
    State &m_state;
    QStringList &m_log;
};

class ProbingBackend : public PanelBackend
{
public:
    ProbingBackend(State &state, QStringList &log)
        : m_state(state)
        , m_log(log)
    {
    }
    // Adoption itself is not logged, which is why the expected log starts at setLevel. Each call
    // makes a new panel, and all of them write to the same log.
    std::shared_ptr<NativePanel> adopt(QWindow *) override { return std::make_shared<ProbingPanel>(m_state, m_log); }

private:
    State &m_state;
    QStringList &m_log;
};

} // namespace

// Every test builds its own windows, store and backend, so no panel state passes from one slot or
// data row to the next. A slot ending in _data fills the table for the slot of the same name.
class TestPanelCommands : public QObject
{
    Q_OBJECT

private slots:
    void eachCommandSendsItsSequence_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("init_spotlight_main") << "init_spotlight_main" << kInitMain;
        QTest::newRow("show_spotlight_main") << "show_spotlight_main"
                                             << QStringList{"main.contentView", "main.makeFirstResponder(main)",
                                                            "main.orderFrontRegardless", "main.makeKey"};
        QTest::newRow("hide_spotlight_main") << "hide_spotlight_main" << QStringList{"main.orderOut"};
        QTest::newRow("init_spotlight_pick") << "init_spotlight_pick" << kInitPick;
        // Compared with the main row, makeKey is missing here. The pick window gets it only
        // through focus_spotlight_pick.
        QTest::newRow("show_spotlight_pick: never takes the keyboard")
            << "show_spotlight_pick"
            << QStringList{"pick.contentView", "pick.makeFirstResponder(pick)", "pick.orderFrontRegardless"};
        QTest::newRow("focus_spotlight_pick") << "focus_spotlight_pick" << QStringList{"pick.makeKey"};
        QTest::newRow("blur_spotlight_pick") << "blur_spotlight_pick" << QStringList{"pick.resignKey"};
        QTest::newRow("hide_spotlight_pick") << "hide_spotlight_pick" << QStringList{"pick.orderOut"};
    }
    void eachCommandSendsItsSequence()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, expected);
        Fixture f;
        // Both slots are filled first, because show, hide, focus and blur send nothing to an empty
        // one. For the two init rows the command under test is therefore a second init, which must
        // repeat the full sequence.
        QVERIFY(f.call(QStringLiteral("init_spotlight_main")));
        QVERIFY(f.call(QStringLiteral("init_spotlight_pick"), QStringLiteral("pick")));
        // Drops the messages of the two inits, so that the comparison below sees the tested
        // command alone.
        f.panels.clearCalls();

        // Panel commands answer null synchronously, inside invoke().
        std::optional<Result<QJsonValue>> answer;
        // Goes straight to the registry, since call() would also accept an answer that arrives
        // later through the event loop. Pick commands are sent as "main" too: the asking window
        // does not choose the target.
        f.registry.invoke(command, {}, QStringLiteral("main"), [&answer](Result<QJsonValue> r) { answer = r; });
        QVERIFY(answer.has_value());
        QVERIFY(answer->has_value());
        // Three layers are checked in turn: the optional says that an answer came, the Result that
        // it is no error, and the JSON value that it is null.
        QVERIFY((*answer)->isNull());
        QCOMPARE(f.panels.calls(), expected);
    }

    // Before its init command a window's slot is empty: the command answers null and sends
    // nothing.
    void emptySlotDoesNothing_data()
    {
        QTest::addColumn<QString>("command");
        // The init commands are not listed because they are what fills the slots.
        for (const char *c : {"show_spotlight_main", "hide_spotlight_main", "show_spotlight_pick",
                              "focus_spotlight_pick", "blur_spotlight_pick", "hide_spotlight_pick"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void emptySlotDoesNothing()
    {
        QFETCH(QString, command);
        Fixture f;
        const auto answer = f.call(command);
        QVERIFY(answer && answer->has_value() && (*answer)->isNull());
        QVERIFY2(f.panels.calls().isEmpty(), qPrintable(f.panels.calls().join(", ")));
    }

    // A second init converts again (same settings) and leaves one working panel; the pick
    // window is converted whichever window asks.
    void initTwiceLeavesOneWorkingPanel()
    {
        Fixture f;
        // The first init is asked for by the other window, yet both must record the pick sequence.
        f.call(QStringLiteral("init_spotlight_pick"), QStringLiteral("main"));
        f.call(QStringLiteral("init_spotlight_pick"), QStringLiteral("pick"));
        QCOMPARE(f.panels.calls(), kInitPick + kInitPick);
        f.panels.clearCalls();
        f.call(QStringLiteral("show_spotlight_pick"));
        f.call(QStringLiteral("focus_spotlight_pick"));
        // A panel left over from the first init and still being driven would show up here as
        // doubled messages.
        QCOMPARE(f.panels.calls(),
                 (QStringList{"pick.contentView", "pick.makeFirstResponder(pick)", "pick.orderFrontRegardless",
                              "pick.makeKey"}));
        QVERIFY(f.panels.isShown(QStringLiteral("pick")));
        QCOMPARE(f.panels.keyPanel(), QStringLiteral("pick"));
        QVERIFY(!f.panels.isShown(QStringLiteral("main")));
    }

    // Repeated show and hide are harmless; a repeated show of the launcher takes the keyboard
    // again.
    void repeatedShowAndHide()
    {
        Fixture f;
        f.call(QStringLiteral("init_spotlight_main"));
        f.panels.clearCalls();
        // Hiding before any show is part of the test. The sequence is hide, show, show, so a show
        // that skipped an already visible panel would give a count of 1 instead of 2.
        f.call(QStringLiteral("hide_spotlight_main"));
        f.call(QStringLiteral("show_spotlight_main"));
        f.call(QStringLiteral("show_spotlight_main"));
        QCOMPARE(f.panels.calls().count(QStringLiteral("main.makeKey")), 2);
        QCOMPARE(f.panels.calls().count(QStringLiteral("main.orderFrontRegardless")), 2);
        QVERIFY(f.panels.isShown(QStringLiteral("main")));
        f.call(QStringLiteral("hide_spotlight_main"));
        f.call(QStringLiteral("hide_spotlight_main"));
        QVERIFY(!f.panels.isShown(QStringLiteral("main")));
        // Hiding the panel that held the keyboard must also leave no key panel behind.
        QVERIFY(f.panels.keyPanel().isEmpty());
    }

    // Every native message is sent with the store unlocked.
    void storeIsUnlockedDuringNativeCalls()
    {
        QWindow pick;
        pick.setObjectName(QStringLiteral("pick"));
        State state;
        QStringList log;
        ProbingBackend backend(state, log);
        FakePointerBackend pointer;
        QObject ui;
        // Built without the command table, so each method runs directly on this thread. The
        // resolver hands out the pick window for any label.
        PanelCommands commands(
            state, backend, pointer, [&pick](const QString &) { return &pick; }, &ui);
        // Has to come first: with an empty slot the other four calls would send nothing and there
        // would be nothing to probe.
        commands.initSpotlightPick();
        commands.showSpotlightPick();
        commands.focusSpotlightPick();
        commands.blurSpotlightPick();
        commands.hideSpotlightPick();
        // Checks order and locking at once, since a read that timed out changes its entry, for
        // example to "setLevel (store locked)".
        QCOMPARE(log,
                 (QStringList{"setLevel", "setCollectionBehaviour", "setStyleMask", "contentView", "makeFirstResponder",
                              "orderFrontRegardless", "makeKey", "resignKey", "orderOut"}));
    }

    // set_pick_pos runs on the pool, answers null and moves the pick window (even hidden)
    // 5 points right of and below the pointer, unclamped, on the UI thread.
    void setPickPosMovesPickWindow_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("middle") << QPoint(100, 200) << QPoint(105, 205);
        QTest::newRow("past the bottom-right edge") << QPoint(5000, 4000) << QPoint(5005, 4005);
        QTest::newRow("display left of and above the primary") << QPoint(-1920, -300) << QPoint(-1915, -295);
    }
    void setPickPosMovesPickWindow()
    {
        QFETCH(QPoint, pointer);
        QFETCH(QPoint, expected);
        Fixture f;
        // No init command runs in this test, so the pick slot is still empty. set_pick_pos moves
        // the window all the same.
        f.pick.resize(400, 150);
        f.pointer.setPosition(pointer);
        const auto answer = f.call(QStringLiteral("set_pick_pos"), QStringLiteral("pick"));
        QVERIFY(answer && answer->has_value() && (*answer)->isNull());
        // Retries because the answer may arrive before the move has been carried out on the UI
        // thread.
        QTRY_COMPARE(f.pick.position(), expected);
        // Only the position may change: the size, the hidden state, the main window and the panel
        // log must all be as before.
        QCOMPARE(f.pick.size(), QSize(400, 150));
        QVERIFY(!f.pick.isVisible());
        QCOMPARE(f.main.position(), QPoint(0, 0));
        QVERIFY(f.panels.calls().isEmpty());
    }

    // Where no reading place is known, the pick window opens where the launcher was last
    // placed, whole on the screen that holds it.
    void setPickPosFallsBackToTheLaunchersPlace_data()
    {
        QTest::addColumn<QPoint>("launcherAt");
        QTest::addColumn<bool>("onScreen"); // the launcher lies on the screen
        QTest::newRow("launcher on the screen") << QPoint(40, 30) << true;
        QTest::newRow("launcher past the bottom-right edge") << QPoint(5000, 4000) << false;
        QTest::newRow("launcher left of and above the screen") << QPoint(-3000, -2000) << false;
    }
    void setPickPosFallsBackToTheLaunchersPlace()
    {
        QFETCH(QPoint, launcherAt);
        QFETCH(bool, onScreen);
        Fixture f;
        f.main.setGeometry(QRect(launcherAt, QSize(300, 200)));
        f.pick.resize(200, 100);
        f.commands->initSpotlightPick();
        f.pointer.setPosition(QPoint(700, 500)); // stale: not to be used
        f.pointer.setReadingPlaceKnown(false);
        // Serves to detect the move below, as the off-screen rows have no fixed target to wait
        // for.
        const QPoint before = f.pick.position();
        const auto answer = f.call(QStringLiteral("set_pick_pos"), QStringLiteral("pick"));
        QVERIFY(answer && answer->has_value());
        QTRY_VERIFY(f.pick.position() != before);
        // The real screen size depends on the platform the test runs on, so the off-screen rows
        // only require that the whole pick window lies inside it.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(screen.contains(f.pick.geometry()),
                 qPrintable(QStringLiteral("pick at %1,%2").arg(f.pick.x()).arg(f.pick.y())));
        // With the launcher at (40, 30) the pick window must open at (45, 35), the same 5-point
        // step as from a pointer.
        if (onScreen)
            QCOMPARE(f.pick.position(), launcherAt + QPoint(5, 5));
    }

    // The headless host has no windows: each window command rejects and says why.
    void headlessHostRejectsWindowCommands_data()
    {
        QTest::addColumn<QString>("command");
        for (const char *c : {"init_spotlight_main", "show_spotlight_main", "hide_spotlight_main",
                              "init_spotlight_pick", "show_spotlight_pick", "focus_spotlight_pick",
                              "blur_spotlight_pick", "hide_spotlight_pick", "set_pick_pos"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void headlessHostRejectsWindowCommands()
    {
        QFETCH(QString, command);
        // Left at its defaults on purpose: no panel commands and no windows.
        HostServices services;
        CommandRegistry registry;
        installCommandTable(registry, services);
        std::optional<Result<QJsonValue>> answer;
        registry.invoke(command, {}, QString(), [&answer](Result<QJsonValue> r) { answer = std::move(r); });
        // Waits with retries, so a rejection may come at once or through the event loop.
        QTRY_VERIFY(answer.has_value());
        QVERIFY(!answer->has_value());
        // The message has to name the rejected command and mention windows, so that the caller can
        // tell what failed and why.
        QVERIFY2(answer->error().contains(command) && answer->error().contains(QLatin1String("window")),
                 qPrintable(answer->error()));
    }
};

QTEST_MAIN(TestPanelCommands)
#include "tst_panelcommands.moc"
