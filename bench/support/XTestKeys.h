#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <initializer_list>

namespace wl::bench {

// Keys sent through XTEST on an X connection of its own (DISPLAY), as a keyboard would, for
// the benchmarks that press the application's shortcuts or type into it.
class XTestKeys
{
public:
    XTestKeys();
    ~XTestKeys();
    XTestKeys(const XTestKeys &) = delete;
    XTestKeys &operator=(const XTestKeys &) = delete;

    // The first keycode that gives `sym`; 0 when none does.
    xcb_keycode_t code(xcb_keysym_t sym);
    void key(xcb_keysym_t sym, bool press);
    // Presses the `held` keys in order, presses and releases `key`, releases `held` in
    // reverse, and flushes.
    void chord(std::initializer_list<xcb_keysym_t> held, xcb_keysym_t key);
    // Waits until the X server has handled every request sent so far.
    void sync();

private:
    xcb_connection_t *m_c;
    xcb_key_symbols_t *m_syms;
};

} // namespace wl::bench
