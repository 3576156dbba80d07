/*
 * Keeps a local copy of the server's core keyboard mapping and sends synthetic key events on the
 * same connection. load() has to succeed first: it fills the flat keysym table that the lookups
 * search without asking the server again, and the modifier list used when waiting for keys.
 * remap() changes server and table together, so lookups stay in step without a reload. Held keys,
 * the active group and Caps Lock can change at any moment, so these are queried from the server on
 * every call.
 */
#include "platform/x11/X11Keyboard.h"

#include <xcb/xtest.h>

#include <thread>

namespace wl {

X11Keyboard::X11Keyboard(X11Connection &x)
    : m_x(x)
{
}

bool X11Keyboard::load()
{
    xcb_connection_t *c = m_x.c();
    const xcb_setup_t *setup = xcb_get_setup(c);
    m_min = setup->min_keycode;
    m_max = setup->max_keycode;
    // The range is inclusive, hence the + 1: keycodes 8 to 255 make 248, which still fits the
    // request's 8-bit count.
    XcbPtr<xcb_get_keyboard_mapping_reply_t> km(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, m_min, uint8_t(m_max - m_min + 1)), nullptr));
    if (!km)
        return false;
    m_perKeycode = km->keysyms_per_keycode;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(km.get());
    // One row of m_perKeycode keysyms per keycode, starting at m_min. This has to be filled before
    // the modifier rows are walked, since keysymAt() reads it there.
    m_syms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(km.get()));

    XcbPtr<xcb_get_modifier_mapping_reply_t> mm(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    if (!mm)
        return false;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(mm.get());
    const int per = mm->keycodes_per_modifier;
    m_modifierKeys.clear();
    for (int row = 0; row < 8; ++row) {
        if (row == 1) // Lock: Caps Lock's pressed state is no shortcut modifier
            continue;
        for (int i = 0; i < per; ++i) {
            const xcb_keycode_t k = codes[row * per + i];
            // Num Lock and the like sit on modifier rows too; they are toggles, not held keys.
            const xcb_keysym_t ks = keysymAt(k, 0);
            // Unused places in a modifier row hold keycode 0, and one key may sit on several rows;
            // it is listed once.
            if (k != 0 && ks != 0xff7f /* Num_Lock */ && ks != 0xff14 /* Scroll_Lock */ && !m_modifierKeys.contains(k))
                m_modifierKeys << k;
        }
    }
    return true;
}

// Out of range reads as 0, the same as an empty column. With m_min 8 and 7 keysyms per keycode,
// keycode 10, column 1 is entry 2 * 7 + 1 = 15.
xcb_keysym_t X11Keyboard::keysymAt(xcb_keycode_t keycode, int column) const
{
    if (keycode < m_min || keycode > m_max || column >= m_perKeycode)
        return 0;
    return m_syms[size_t(keycode - m_min) * size_t(m_perKeycode) + size_t(column)];
}

xcb_keycode_t X11Keyboard::keycodeFor(xcb_keysym_t keysym) const
{
    // The counter is an int because an 8-bit one would wrap at 255 and never pass m_max.
    for (int k = m_min; k <= m_max; ++k)
        if (keysymAt(xcb_keycode_t(k), 0) == keysym)
            return xcb_keycode_t(k);
    return 0;
}

QList<xcb_keycode_t> X11Keyboard::spareKeycodes(int count) const
{
    QList<xcb_keycode_t> out;
    // Lowest keycodes come first, and a key counts as spare only if all its columns are empty, not
    // just the first two.
    for (int k = std::max<int>(m_min, 9); k <= m_max && out.size() < count; ++k) {
        bool empty = true;
        for (int col = 0; empty && col < m_perKeycode; ++col)
            empty = keysymAt(xcb_keycode_t(k), col) == 0;
        if (empty)
            out << xcb_keycode_t(k);
    }
    return out;
}

std::vector<xcb_keysym_t> X11Keyboard::keysymsOf(xcb_keycode_t first, int count) const
{
    std::vector<xcb_keysym_t> out;
    for (int i = 0; i < count; ++i)
        for (int col = 0; col < m_perKeycode; ++col)
            out.push_back(keysymAt(xcb_keycode_t(first + i), col));
    return out;
}

void X11Keyboard::remap(xcb_keycode_t first, int count, const std::vector<xcb_keysym_t> &syms)
{
    // Only queued here, with no reply awaited: callers sync when the server must have it. `syms`
    // needs count * m_perKeycode entries, as both the request and the copy below rely on that
    // size.
    xcb_change_keyboard_mapping(m_x.c(), uint8_t(count), first, uint8_t(m_perKeycode), syms.data());
    std::copy(syms.begin(), syms.end(), m_syms.begin() + ptrdiff_t(first - m_min) * m_perKeycode);
}

QList<xcb_keycode_t> X11Keyboard::heldKeys(const QList<xcb_keycode_t> *among)
{
    QList<xcb_keycode_t> held;
    xcb_connection_t *c = m_x.c();
    XcbPtr<xcb_query_keymap_reply_t> r(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
    // Without a reply nothing counts as held, so waitReleased() returns instead of polling on.
    if (!r)
        return held;
    // The reply is a bit vector with eight keycodes to a byte: keycode 38 is bit 6 of byte 4.
    const auto down = [&](xcb_keycode_t k) { return r->keys[k / 8] & (1 << (k % 8)); };
    if (among) {
        for (xcb_keycode_t k : *among)
            if (down(k))
                held << k;
    } else {
        for (int k = m_min; k <= m_max; ++k)
            if (down(xcb_keycode_t(k)))
                held << xcb_keycode_t(k);
    }
    return held;
}

void X11Keyboard::waitReleased(const QList<xcb_keycode_t> *among, const QDeadlineTimer &deadline)
{
    for (;;) {
        const QList<xcb_keycode_t> held = heldKeys(among);
        if (held.isEmpty())
            return;
        // Tested after the query, so even an expired deadline gets one look at the keys, and only
        // those found down in that look are released.
        if (deadline.hasExpired()) {
            for (xcb_keycode_t k : held)
                release(k);
            m_x.sync();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

QHash<uint32_t, X11Keyboard::KeyPosition> X11Keyboard::typeableKeysyms() const
{
    QHash<uint32_t, KeyPosition> out;
    // Levels form the outer loop so that an unshifted position on any key wins over a shifted one:
    // a character first on key 94 and second on key 59 is typed with 94, without Shift.
    for (int level = 0; level < std::min(2, m_perKeycode); ++level) {
        for (int k = m_min; k <= m_max; ++k) {
            const xcb_keycode_t code = xcb_keycode_t(k);
            const xcb_keysym_t ks = keysymAt(code, level);
            const bool keypad = ks >= 0xff80 && ks <= 0xffbd;
            if (ks == 0 || keypad || m_modifierKeys.contains(code) || out.contains(ks))
                continue;
            // A key whose second level repeats the first, or a first level that is not
            // a plain character (dead keys, functions), is left to the rebinding way unless
            // it is Return, Tab or BackSpace.
            const bool character =
                (ks >= 0x20 && ks <= 0x7e) || (ks >= 0xa0 && ks <= 0xff) || ks == 0xff0d || ks == 0xff09;
            if (!character)
                continue;
            out.insert(ks, KeyPosition{code, level == 1});
        }
    }
    return out;
}

int X11Keyboard::activeGroup()
{
    xcb_connection_t *c = m_x.c();
    // A missing reply counts as group 0; a mask of 0x2000 gives group 1.
    XcbPtr<xcb_query_pointer_reply_t> r(xcb_query_pointer_reply(c, xcb_query_pointer(c, m_x.root()), nullptr));
    // The core state carries the XKB group in bits 13 and 14.
    return r ? (r->mask >> 13) & 3 : 0;
}

bool X11Keyboard::capsLockOn()
{
    xcb_connection_t *c = m_x.c();
    XcbPtr<xcb_query_pointer_reply_t> r(xcb_query_pointer_reply(c, xcb_query_pointer(c, m_x.root()), nullptr));
    return r && (r->mask & XCB_MOD_MASK_LOCK);
}

void X11Keyboard::press(xcb_keycode_t keycode)
{
    // The time argument is a delay for XTEST, and XCB_CURRENT_TIME is 0: the event is played as
    // soon as the server handles it.
    xcb_test_fake_input(m_x.c(), XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

void X11Keyboard::release(xcb_keycode_t keycode)
{
    xcb_test_fake_input(m_x.c(), XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

} // namespace wl
