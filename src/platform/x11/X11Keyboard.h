#pragma once

#include "platform/x11/X11Connection.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>

#include <vector>

namespace wl {

// The core keyboard mapping and synthetic key events (XTEST) on one connection.
// Thread: that of the connection.
class X11Keyboard
{
public:
    explicit X11Keyboard(X11Connection &x);

    // Reads the keyboard and modifier mappings; false when the server does not answer.
    bool load();

    // First keycode whose first group produces `keysym` without modifiers (0: none).
    xcb_keycode_t keycodeFor(xcb_keysym_t keysym) const;
    xcb_keysym_t keysymAt(xcb_keycode_t keycode, int column) const;
    int keysymsPerKeycode() const { return m_perKeycode; }

    struct KeyPosition {
        xcb_keycode_t keycode = 0;
        bool shifted = false; // second level
    };
    // Keysyms on the first two levels of the first group of ordinary keys (not modifiers,
    // not the keypad), each with the first key that types it.
    QHash<uint32_t, KeyPosition> typeableKeysyms() const;
    // The keyboard group in effect now (0: the first layout).
    int activeGroup();

    // Keycodes that produce nothing (at most `count`, keycode 8 left out: some clients
    // ignore it), spread over the whole keyboard.
    QList<xcb_keycode_t> spareKeycodes(int count) const;
    // Replaces the keysyms of `count` keycodes from `first`; `syms` holds
    // keysymsPerKeycode() entries per keycode. Updates the local copy too.
    void remap(xcb_keycode_t first, int count, const std::vector<xcb_keysym_t> &syms);
    std::vector<xcb_keysym_t> keysymsOf(xcb_keycode_t first, int count) const;

    // Waits, polling the key state, until no modifier key (Shift, Control, Alt, Super, ...;
    // not the lock keys) is held down. Those still held when `deadline` passes are released
    // synthetically, so that they cannot turn our keys into shortcuts.
    void waitModifiersReleased(const QDeadlineTimer &deadline) { waitReleased(&m_modifierKeys, deadline); }
    // Waits the same way until no key at all is held down: while the key of a global
    // shortcut is down, the shortcut's grab takes every key event, synthetic ones included.
    // Keys still held when `deadline` passes are released synthetically.
    void waitKeysReleased(const QDeadlineTimer &deadline) { waitReleased(nullptr, deadline); }
    bool capsLockOn();
    xcb_keycode_t capsLockKeycode() const { return keycodeFor(0xffe5 /* Caps_Lock */); }

    void press(xcb_keycode_t keycode);
    void release(xcb_keycode_t keycode);
    void tap(xcb_keycode_t keycode)
    {
        press(keycode);
        release(keycode);
    }

private:
    // The keys held down now: those of `among`, or any key when it is null.
    QList<xcb_keycode_t> heldKeys(const QList<xcb_keycode_t> *among);
    void waitReleased(const QList<xcb_keycode_t> *among, const QDeadlineTimer &deadline);

    X11Connection &m_x;
    xcb_keycode_t m_min = 8;
    xcb_keycode_t m_max = 8;
    int m_perKeycode = 0;
    std::vector<xcb_keysym_t> m_syms;
    QList<xcb_keycode_t> m_modifierKeys; // every modifier row but Lock
};

} // namespace wl
