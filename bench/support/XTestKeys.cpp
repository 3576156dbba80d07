/*
 * Turns keysyms into keycodes and sends them as faked XTEST events. Events from key() may stay
 * buffered until chord() or sync() pushes them out.
 */
#include "support/XTestKeys.h"

#include <xcb/xtest.h>

#include <cstdlib>
#include <iterator>

namespace wl::bench {

XTestKeys::XTestKeys()
    : m_c(xcb_connect(nullptr, nullptr))
    , m_syms(xcb_key_symbols_alloc(m_c))
{
}

XTestKeys::~XTestKeys()
{
    // The symbol table was made from the connection, so it goes first.
    xcb_key_symbols_free(m_syms);
    xcb_disconnect(m_c);
}

xcb_keycode_t XTestKeys::code(xcb_keysym_t sym)
{
    // The returned array belongs to the caller, hence the free below.
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_syms, sym);
    const xcb_keycode_t k = codes ? codes[0] : 0;
    std::free(codes);
    return k;
}

void XTestKeys::key(xcb_keysym_t sym, bool press)
{
    xcb_test_fake_input(m_c, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code(sym), XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0,
                        0, 0);
}

void XTestKeys::chord(std::initializer_list<xcb_keysym_t> held, xcb_keysym_t k)
{
    for (xcb_keysym_t s : held)
        key(s, true);
    key(k, true);
    key(k, false);
    for (auto it = std::rbegin(held); it != std::rend(held); ++it)
        key(*it, false);
    xcb_flush(m_c);
}

void XTestKeys::sync()
{
    // The server answers a connection's requests in order, so this reply means the earlier ones
    // are done.
    std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
}

} // namespace wl::bench
