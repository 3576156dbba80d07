// Global shortcuts as key grabs on a real X server: presses with and without lock keys, a
// combination another program holds, release, a keyboard mapping change, and the shortcut
// switches of the settings, checked from another client's point of view.
#include "assistant/SettingShortcuts.h"
#include "assistant/SettingStore.h"
#include "host/GlobalShortcuts.h"
#include "platform/x11/X11QtConnection.h"
#include "platform/x11/X11ShortcutBackend.h"
#include "support/FakeHostChannel.h"
#include "support/X11Receiver.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>

using namespace wl;
using wl::test::X11Receiver;

namespace {

constexpr xcb_keysym_t kSpace = 0x20, kF9 = 0xffc6, kShiftL = 0xffe1, kControlL = 0xffe3, kC = 0x63, kV = 0x76;

bool xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

Accelerator acc(const char *text)
{
    return Accelerator::parse(QString::fromLatin1(text)).value();
}

// Another X client's view: can it grab this key combination on the root window? (It cannot
// while this process holds it.)
bool otherClientCanGrab(X11Receiver &other, xcb_keysym_t sym, uint16_t mods)
{
    xcb_connection_t *c = other.connection();
    xcb_key_symbols_t *syms = xcb_key_symbols_alloc(c);
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(syms, sym);
    bool free = codes && codes[0] != XCB_NO_SYMBOL;
    for (xcb_keycode_t *k = codes; k && *k != XCB_NO_SYMBOL; ++k) {
        xcb_generic_error_t *e = xcb_request_check(
            c, xcb_grab_key_checked(c, 1, other.root(), mods, *k, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (e) {
            free = false;
            std::free(e);
        } else {
            xcb_ungrab_key(c, *k, other.root(), mods);
        }
    }
    xcb_flush(c);
    std::free(codes);
    xcb_key_symbols_free(syms);
    return free;
}

xcb_keycode_t keycodeOf(xcb_keysym_t sym)
{
    xcb_key_symbols_t *syms = xcb_key_symbols_alloc(x11::connection());
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(syms, sym);
    const xcb_keycode_t k = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(syms);
    return k;
}

// A key code without symbols, and the keymap's symbols per key code.
std::pair<xcb_keycode_t, uint8_t> spareKeycode()
{
    xcb_connection_t *c = x11::connection();
    const xcb_setup_t *setup = xcb_get_setup(c);
    auto *map = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(setup->max_keycode - setup->min_keycode + 1)),
        nullptr);
    if (!map)
        return {0, 0};
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
    xcb_keycode_t spare = 0;
    for (int k = setup->max_keycode; k >= setup->min_keycode && !spare; --k) {
        bool empty = true;
        for (int i = 0; i < map->keysyms_per_keycode; ++i)
            empty &= syms[(k - setup->min_keycode) * map->keysyms_per_keycode + i] == 0;
        if (empty)
            spare = xcb_keycode_t(k);
    }
    const uint8_t perCode = map->keysyms_per_keycode;
    std::free(map);
    return {spare, perCode};
}

void fakeKey(xcb_keycode_t key, bool press)
{
    xcb_test_fake_input(x11::connection(), press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, key, XCB_CURRENT_TIME,
                        XCB_WINDOW_NONE, 0, 0, 0);
    xcb_flush(x11::connection());
}

} // namespace

class TestX11Shortcuts : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<X11ShortcutBackend> grabs;
    std::unique_ptr<X11Receiver> other;

    // Proves that no key sent before now can still fire: presses a sentinel shortcut and waits
    // for it (the X server delivers key events in order), then drops it from `pressed`. So a
    // test that expects no press waits exactly as long as the machine needs, not a fixed time.
    bool afterEveryEarlierKey(QSignalSpy &pressed)
    {
        const Accelerator sentinel = acc("Shift+Alt+F8");
        if (!grabs->grab(sentinel))
            return false;
        const bool sent = xdotool({QStringLiteral("key"), QStringLiteral("shift+alt+F8")});
        auto seen = [&] {
            for (const auto &args : std::as_const(pressed))
                if (args.first().value<Accelerator>() == sentinel)
                    return true;
            return false;
        };
        bool ok = sent && QTest::qWaitFor(seen, 30000);
        pressed.removeIf([&](const QList<QVariant> &args) { return args.first().value<Accelerator>() == sentinel; });
        grabs->release(sentinel);
        return ok;
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        grabs = std::make_unique<X11ShortcutBackend>();
        other = std::make_unique<X11Receiver>();
        QVERIFY(other->ok());
        QVERIFY(other->activate());
    }

    // Pressed with Caps Lock or Num Lock on, the shortcut still fires; with another modifier
    // added, it does not; the press does not reach the focused application.
    void pressesMatchOnRelevantModifiers_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("expected");
        // clang-format off
        QTest::newRow("plain") << "" << "shift+ctrl+space" << 1;
        QTest::newRow("caps lock on") << "Caps_Lock" << "shift+ctrl+space" << 1;
        QTest::newRow("num lock on") << "Num_Lock" << "shift+ctrl+space" << 1;
        QTest::newRow("alt as well") << "" << "shift+ctrl+alt+space" << 0;
        QTest::newRow("shift missing") << "" << "ctrl+space" << 0;
        // clang-format on
    }
    void pressesMatchOnRelevantModifiers()
    {
        QFETCH(QString, lock);
        QFETCH(QString, keys);
        QFETCH(int, expected);
        QVERIFY(grabs->grab(acc("Shift+CommandOrControl+Space")));
        QSignalSpy pressed(grabs.get(), &ShortcutBackend::pressed);
        other->clearTyped();
        if (!lock.isEmpty())
            QVERIFY(xdotool({QStringLiteral("key"), lock}));
        QVERIFY(xdotool({QStringLiteral("key"), keys}));
        if (!lock.isEmpty())
            QVERIFY(xdotool({QStringLiteral("key"), lock}));
        if (expected)
            QTRY_COMPARE(pressed.size(), expected);
        else
            QVERIFY(afterEveryEarlierKey(pressed));
        QCOMPARE(pressed.size(), expected);
        if (expected)
            QCOMPARE(pressed.first().first().value<Accelerator>(), acc("Shift+Control+Space"));
        grabs->release(acc("Shift+Control+Space"));
    }

    // Pressed twice while one of this process's own windows has the keyboard (the launcher,
    // when the shortcut hides it): both presses count.
    void pressesWhileOwnWindowIsFocused()
    {
        QWindow own;
        own.setGeometry(200, 200, 200, 100);
        own.show();
        own.requestActivate();
        QTRY_VERIFY(own.isActive());
        QVERIFY(grabs->grab(acc("Shift+Control+Space")));
        QSignalSpy pressed(grabs.get(), &ShortcutBackend::pressed);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("shift+ctrl+space")}));
        QTRY_COMPARE(pressed.size(), 1);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("shift+ctrl+space")}));
        QTRY_COMPARE(pressed.size(), 2);
        grabs->release(acc("Shift+Control+Space"));
        own.hide();
        QVERIFY(other->activate());
    }

    // A combination another client holds cannot be registered; nothing of it stays grabbed
    // and the other client keeps its grab.
    void combinationHeldElsewhereFailsCleanly()
    {
        xcb_connection_t *c = other->connection();
        const xcb_keycode_t f9 = keycodeOf(kF9);
        QVERIFY(f9);
        QVERIFY(!xcb_request_check(
            c,
            xcb_grab_key_checked(c, 1, other->root(), XCB_MOD_MASK_1, f9, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
        const Result<void> r = grabs->grab(acc("Alt+F9"));
        QVERIFY(!r.has_value());
        QVERIFY2(r.error().contains(QLatin1String("Alt+F9")) && r.error().contains(QLatin1String("another program")),
                 qPrintable(r.error()));
        // The other client still gets the key, we do not.
        QSignalSpy pressed(grabs.get(), &ShortcutBackend::pressed);
        while (xcb_generic_event_t *ev = xcb_poll_for_event(c))
            std::free(ev);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("alt+F9")}));
        bool otherGotIt = false;
        QDeadlineTimer deadline(3000);
        while (!otherGotIt && !deadline.hasExpired()) {
            while (xcb_generic_event_t *ev = xcb_poll_for_event(c)) {
                otherGotIt |= (ev->response_type & 0x7f) == XCB_KEY_PRESS;
                std::free(ev);
            }
            QTest::qWait(10);
        }
        QVERIFY(otherGotIt);
        QCOMPARE(pressed.size(), 0);
        // The lock-key variants we may have got before the refusal were let go as well.
        xcb_ungrab_key(c, f9, other->root(), XCB_MOD_MASK_1);
        xcb_flush(c);
        for (uint16_t lock : {uint16_t(0), uint16_t(XCB_MOD_MASK_LOCK), uint16_t(XCB_MOD_MASK_2)})
            QVERIFY(otherClientCanGrab(*other, kF9, uint16_t(XCB_MOD_MASK_1 | lock)));
    }

    // Released combinations are free again for everybody, in every lock variant.
    void releaseFreesEveryVariant()
    {
        QVERIFY(grabs->grab(acc("Shift+Control+Space")));
        const uint16_t mods = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL;
        QVERIFY(!otherClientCanGrab(*other, kSpace, mods));
        QVERIFY(!otherClientCanGrab(*other, kSpace, mods | XCB_MOD_MASK_LOCK));
        QVERIFY(!otherClientCanGrab(*other, kSpace, mods | XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK));
        grabs->release(acc("Shift+Control+Space"));
        QVERIFY(otherClientCanGrab(*other, kSpace, mods));
        QVERIFY(otherClientCanGrab(*other, kSpace, mods | XCB_MOD_MASK_LOCK));
        QVERIFY(otherClientCanGrab(*other, kSpace, mods | XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK));
        QSignalSpy pressed(grabs.get(), &ShortcutBackend::pressed);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("shift+ctrl+space")}));
        QVERIFY(afterEveryEarlierKey(pressed));
        QCOMPARE(pressed.size(), 0);
    }

    // After the keyboard mapping changes (a spare key code becomes a second Space), the
    // shortcut is grabbed again on the new key codes.
    void regrabsAfterMappingChange()
    {
        QVERIFY(grabs->grab(acc("Shift+Control+Space")));
        xcb_connection_t *c = x11::connection();
        const auto [spare, perCode] = spareKeycode();
        QVERIFY(spare);
        QList<xcb_keysym_t> row(perCode, 0);
        row[0] = kSpace;
        QSignalSpy reloaded(grabs.get(), &ShortcutBackend::keyboardReloaded);
        xcb_change_keyboard_mapping(c, 1, spare, perCode, row.data());
        xcb_flush(c);
        QTRY_VERIFY(reloaded.size() > 0); // the mapping notification has reached the backend

        QSignalSpy pressed(grabs.get(), &ShortcutBackend::pressed);
        const xcb_keycode_t shift = keycodeOf(kShiftL), control = keycodeOf(kControlL);
        fakeKey(shift, true);
        fakeKey(control, true);
        fakeKey(spare, true);
        fakeKey(spare, false);
        fakeKey(control, false);
        fakeKey(shift, false);
        QTRY_COMPARE(pressed.size(), 1);

        // Put the spare key back; the grab follows again.
        std::fill(row.begin(), row.end(), 0);
        reloaded.clear();
        xcb_change_keyboard_mapping(c, 1, spare, perCode, row.data());
        xcb_flush(c);
        QTRY_VERIFY(reloaded.size() > 0);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("shift+ctrl+space")}));
        QTRY_COMPARE(pressed.size(), 2);
        grabs->release(acc("Shift+Control+Space"));
    }

    // When the new mapping puts the shortcut on a key another program holds, the shortcut
    // stops working and says so; it works again once the mapping no longer clashes.
    void refusedRegrabIsReported()
    {
        QVERIFY(grabs->grab(acc("Shift+Control+Space")));
        const auto [spare, perCode] = spareKeycode();
        QVERIFY(spare);
        const uint16_t mods = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL;
        xcb_connection_t *oc = other->connection();
        QVERIFY(!xcb_request_check(
            oc, xcb_grab_key_checked(oc, 1, other->root(), mods, spare, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
        xcb_connection_t *c = x11::connection();
        QList<xcb_keysym_t> row(perCode, 0);
        row[0] = kSpace;
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral(
                                 "^global shortcut Shift\\+Control\\+Space no longer works: .*another program")));
        QSignalSpy reloaded(grabs.get(), &ShortcutBackend::keyboardReloaded);
        xcb_change_keyboard_mapping(c, 1, spare, perCode, row.data());
        xcb_flush(c);
        QTRY_VERIFY(reloaded.size() > 0);

        std::fill(row.begin(), row.end(), 0);
        xcb_ungrab_key(oc, spare, other->root(), mods);
        xcb_flush(oc);
        reloaded.clear();
        xcb_change_keyboard_mapping(c, 1, spare, perCode, row.data());
        xcb_flush(c);
        QTRY_VERIFY(reloaded.size() > 0);
        QSignalSpy pressed(grabs.get(), &ShortcutBackend::pressed);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("shift+ctrl+space")}));
        QTRY_COMPARE(pressed.size(), 1);
        grabs->release(acc("Shift+Control+Space"));
    }

    // Layouts that come and go (a virtual keyboard brings its own each time it types): a
    // shortcut left without a key is logged the first time only, and works whenever its key
    // is back.
    void layoutsThatComeAndGoAreLoggedOnce()
    {
        constexpr xcb_keysym_t kF24 = 0xffd5; // on no key of the server's own layout
        const auto [spare, perCode] = spareKeycode();
        QVERIFY(spare);
        xcb_connection_t *c = x11::connection();
        QList<xcb_keysym_t> withKey(perCode, 0), withoutKey(perCode, 0);
        withKey[0] = kF24;
        QSignalSpy reloaded(grabs.get(), &ShortcutBackend::keyboardReloaded);
        const auto remap = [&](const QList<xcb_keysym_t> &row) {
            reloaded.clear();
            xcb_change_keyboard_mapping(c, 1, spare, perCode, row.data());
            xcb_flush(c);
            return QTest::qWaitFor([&] { return reloaded.size() > 0; }, 5000);
        };
        QVERIFY(remap(withKey));
        QVERIFY(grabs->grab(acc("Shift+Control+F24")));
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(QStringLiteral(
                "^global shortcut Shift\\+Control\\+F24 no longer works: no key of the new keyboard layout")));
        QVERIFY(remap(withoutKey));
        QTest::failOnWarning(QRegularExpression(QStringLiteral("F24 no longer works")));
        for (int round = 0; round < 3; ++round) {
            QVERIFY(remap(withKey));
            QSignalSpy pressed(grabs.get(), &ShortcutBackend::pressed);
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("shift+ctrl+F24")}));
            QTRY_COMPARE(pressed.size(), 1);
            QVERIFY(remap(withoutKey));
        }
        grabs->release(acc("Shift+Control+F24"));
    }

    // The settings' shortcuts on the real grabs: defaults registered; switching twice comes
    // back to the first accelerator, with exactly one of the two held after each switch.
    void settingSwitchesHoldExactlyOne()
    {
        wl::test::FakeHostChannel host;
        SettingStore settings(host);
        GlobalShortcuts facility(*grabs);
        SettingShortcuts shortcuts(settings, facility);
        QVERIFY(QCoro::waitFor(shortcuts.init()).has_value());
        const uint16_t ca = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
        const uint16_t sa = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_1;
        const uint16_t terminalCopyPaste = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL;
        QVERIFY(!otherClientCanGrab(*other, kSpace, ca));
        QVERIFY(!otherClientCanGrab(*other, kC, ca));
        QVERIFY(!otherClientCanGrab(*other, kV, ca));
        // The terminals' copy and paste keys, and a plain capital letter, stay with the
        // applications.
        QVERIFY(otherClientCanGrab(*other, kC, terminalCopyPaste));
        QVERIFY(otherClientCanGrab(*other, kV, terminalCopyPaste));
        QVERIFY(otherClientCanGrab(*other, kC, XCB_MOD_MASK_SHIFT));

        QVERIFY(QCoro::waitFor(shortcuts.switchPickTranslateShortcut()).has_value());
        QVERIFY(otherClientCanGrab(*other, kC, ca));
        QVERIFY(!otherClientCanGrab(*other, kC, sa));
        QVERIFY(otherClientCanGrab(*other, kC, XCB_MOD_MASK_SHIFT));
        QVERIFY(QCoro::waitFor(shortcuts.switchPickTranslateShortcut()).has_value());
        QVERIFY(!otherClientCanGrab(*other, kC, ca));
        QVERIFY(otherClientCanGrab(*other, kC, sa));
        QCOMPARE(settings.pickTranslateShortcut(), QStringLiteral("Control+Alt+C"));

        // A press of the launcher shortcut reaches its handler: the launcher is hidden, so
        // the pick window is hidden and the launcher shown.
        host.calls.clear();
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")}));
        QTRY_COMPARE(host.callNames(), (QStringList{"emit global_pick_hide", "emit global_show"}));

        for (const char *a : {"Control+Alt+Space", "Control+Alt+C", "Control+Alt+V"})
            QVERIFY(facility.unregisterShortcut(QString::fromLatin1(a)));
    }
};

QTEST_MAIN(TestX11Shortcuts)
#include "tst_x11_shortcuts.moc"
