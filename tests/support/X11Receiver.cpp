/*
 * Acts as a separate X client with one window, using plain xcb. The constructor connects, creates
 * and maps the window; activate() then asks the window manager for the focus and polls hasFocus().
 * Key presses queue up on the connection until typed() pumps them into m_typed. Waits go through
 * QTest::qWait, so the application's event loop keeps turning meanwhile.
 */
#include "support/X11Receiver.h"

#include <QDeadlineTimer>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <cstring>

namespace wl::test {

namespace {

// Creates the atom if the server does not know it yet; XCB_ATOM_NONE when the request fails.
xcb_atom_t intern(xcb_connection_t *c, const char *name)
{
    auto *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

} // namespace

X11Receiver::X11Receiver(const QRect &g)
{
    int screenNumber = 0;
    m_conn = xcb_connect(nullptr, &screenNumber);
    // m_window stays 0, so ok() is false. The connection object exists even after an error and is
    // released by the destructor.
    if (xcb_connection_has_error(m_conn))
        return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_conn));
    // Moves to the screen that $DISPLAY names: for ":0.1" screenNumber is 1 and the iterator
    // advances once.
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    m_root = it.data->root;
    m_syms = xcb_key_symbols_alloc(m_conn);

    const uint32_t w = xcb_generate_id(m_conn);
    // The values must follow the order of the mask bits, back pixel before event mask.
    const uint32_t values[] = {it.data->white_pixel,
                               XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, w, m_root, int16_t(g.x()), int16_t(g.y()), uint16_t(g.width()),
                      uint16_t(g.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, it.data->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    // The properties are set before the window is mapped, so the window manager finds them when it
    // starts managing it.
    const char title[] = "receiver";
    xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof title - 1,
                        title);
    // WM_CLASS holds two null-terminated strings, so the final null is sent too (18 bytes), unlike
    // in the title (8 bytes).
    const char wmClass[] = "receiver\0Receiver";
    xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass,
                        wmClass);
    // WM_HINTS: input = True (the window manager gives it the focus).
    const uint32_t hints[9] = {1, 1, 0, 0, 0, 0, 0, 0, 0};
    xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
    xcb_map_window(m_conn, w);
    xcb_flush(m_conn);
    // Set before the wait: ok() tells that the window was created, not that it became viewable in
    // time.
    m_window = w;

    // Wait until it is viewable.
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        auto *a = xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, w), nullptr);
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        if (viewable)
            break;
        QTest::qWait(10);
    }
}

X11Receiver::~X11Receiver()
{
    if (m_syms)
        xcb_key_symbols_free(m_syms);
    if (m_conn)
        xcb_disconnect(m_conn);
}

bool X11Receiver::hasFocus() const
{
    auto *r = xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr);
    uint32_t f = r ? r->focus : 0;
    std::free(r);
    // Climbs from the focus window towards the root, so focus in a child counts but focus on a
    // surrounding frame does not. The depth limit bounds the number of round trips.
    for (int depth = 0; f > 1 && depth < 32; ++depth) {
        if (f == m_window)
            return true;
        if (f == m_root)
            return false;
        auto *t = xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, f), nullptr);
        f = t ? t->parent : 0;
        std::free(t);
    }
    return false;
}

bool X11Receiver::activate(int timeoutMs)
{
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = m_window;
    ev.type = intern(m_conn, "_NET_ACTIVE_WINDOW");
    // Source indication 2 of the EWMH: the request counts as a direct user action, as from a
    // pager.
    ev.data.data32[0] = 2;
    // Window managers listen on the root with these masks, so the message goes there and not to
    // the window itself.
    xcb_send_event(m_conn, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&ev));
    xcb_flush(m_conn);
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (hasFocus())
            return true;
        QTest::qWait(10);
    }
    // One last look catches a focus that arrived during the final wait, and makes a timeout of 0 a
    // single check.
    return hasFocus();
}

void X11Receiver::pump()
{
    while (xcb_generic_event_t *ev = xcb_poll_for_event(m_conn)) {
        // Clears the top bit, which marks events sent by another client, so those count like real
        // ones.
        const uint8_t type = ev->response_type & 0x7f;
        if (type == XCB_KEY_PRESS) {
            auto *k = reinterpret_cast<xcb_key_press_event_t *>(ev);
            // Column 1 is the shifted symbol of the key; other modifiers are not considered.
            const int col = (k->state & XCB_MOD_MASK_SHIFT) ? 1 : 0;
            const xcb_keysym_t sym = xcb_key_symbols_get_keysym(m_syms, k->detail, col);
            // Printable ASCII keysyms equal their character codes. Unicode keysyms are the code
            // point plus 0x01000000, so 0x01004e2d gives U+4E2D. Keys outside both ranges, such as
            // Return, add nothing.
            if (sym >= 0x20 && sym < 0x7f)
                m_typed += QChar(char16_t(sym));
            else if (sym >= 0x01000100 && sym <= 0x0110ffff) {
                const char32_t cp = sym - 0x01000000;
                m_typed += QString::fromUcs4(&cp, 1);
            }
        } else if (type == XCB_MAPPING_NOTIFY) {
            // Without the refresh, later presses would be looked up in the old key table after a
            // layout change.
            xcb_refresh_keyboard_mapping(m_syms, reinterpret_cast<xcb_mapping_notify_event_t *>(ev));
        }
        std::free(ev);
    }
}

// The text accumulates over calls. clearTyped() calls this first, so keys still waiting in the
// queue do not turn up after the clearing.
QString X11Receiver::typed()
{
    pump();
    return m_typed;
}

} // namespace wl::test
