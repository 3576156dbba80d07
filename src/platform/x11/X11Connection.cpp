/*
 * Wraps one xcb connection: opening it, finding the root window and extensions, then atoms,
 * properties, windows and waiting for events. The reading helpers send a request and block for its
 * reply, and a missing reply becomes an empty value or XCB_NONE instead of an error. Events that
 * arrive meanwhile stay queued until waitEvent takes them out. It discards those its caller does
 * not accept, so a wait for one event, serverTime included, can lose another that is still needed.
 */
#include "platform/x11/X11Connection.h"

#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <poll.h>

#include <optional>

namespace wl {

Result<std::unique_ptr<X11Connection>> X11Connection::open()
{
    int screen = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screen);
    // xcb_connect reports failure through an error state on the object it returns, which must
    // still be disconnected to free it.
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        const char *display = std::getenv("DISPLAY");
        return fail(QStringLiteral("cannot connect to the X display \"%1\"")
                        .arg(QString::fromLocal8Bit(display ? display : "")));
    }
    // From here `x` owns the connection, so the early return below disconnects it too.
    std::unique_ptr<X11Connection> x(new X11Connection(c));
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps to the screen that $DISPLAY names: ":0.1" gives screen 1, so one step. Running out of
    // screens leaves `rem` at 0.
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        return fail(QStringLiteral("the X display has no screen"));
    x->m_root = it.data->root;

    const xcb_query_extension_reply_t *fixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (fixes && fixes->present) {
        // XFIXES must be told our version before it sends its events.
        XcbPtr<xcb_xfixes_query_version_reply_t> v(
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
        // Without a reply the value stays -1, and hasXFixes() answers false.
        if (v)
            x->m_xfixesEvent = fixes->first_event;
    }
    const xcb_query_extension_reply_t *test = xcb_get_extension_data(c, &xcb_test_id);
    x->m_hasXTest = test && test->present;
    return x;
}

X11Connection::X11Connection(xcb_connection_t *c)
    : m_c(c)
{
}

X11Connection::~X11Connection()
{
    xcb_disconnect(m_c);
}

xcb_atom_t X11Connection::atom(const QByteArray &name)
{
    if (const auto it = m_atoms.constFind(name); it != m_atoms.constEnd())
        return *it;
    XcbPtr<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(name.size()), name.constData()), nullptr));
    const xcb_atom_t a = r ? r->atom : XCB_NONE;
    // A failed request is not cached, so the next call asks the server again.
    if (a != XCB_NONE)
        m_atoms.insert(name, a);
    return a;
}

QByteArray X11Connection::atomName(xcb_atom_t atom)
{
    XcbPtr<xcb_get_atom_name_reply_t> r(xcb_get_atom_name_reply(m_c, xcb_get_atom_name(m_c, atom), nullptr));
    if (!r)
        return {};
    // The name in the reply has no terminating zero, so its length must be passed.
    return QByteArray(xcb_get_atom_name_name(r.get()), xcb_get_atom_name_name_length(r.get()));
}

bool X11Connection::sync()
{
    // The focus itself is not used. The server handles a connection's requests in order, so this
    // reply shows that the earlier ones are done.
    XcbPtr<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    return r && !broken();
}

xcb_window_t X11Connection::createWindow(uint32_t eventMask)
{
    const xcb_window_t w = xcb_generate_id(m_c);
    // The values must stand in the order of their mask bits, override-redirect before event mask.
    const uint32_t values[] = {1u /* override-redirect */, eventMask};
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, m_root, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    return w;
}

xcb_timestamp_t X11Connection::serverTime(xcb_window_t window)
{
    const xcb_atom_t prop = atom("WORDLARK_TIMESTAMP");
    // Appending zero bytes leaves the property's contents alone, yet still causes a PropertyNotify
    // that carries the server's time.
    xcb_change_property(m_c, XCB_PROP_MODE_APPEND, window, prop, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(m_c);
    XcbEvent e = waitEvent(QDeadlineTimer(1000), [&](const xcb_generic_event_t *ev) {
        // The top bit marks events sent by another client through SendEvent; masking it off leaves
        // the event code.
        if ((ev->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        auto *p = reinterpret_cast<const xcb_property_notify_event_t *>(ev);
        return p->window == window && p->atom == prop;
    });
    return e ? reinterpret_cast<xcb_property_notify_event_t *>(e.get())->time : XCB_CURRENT_TIME;
}

XcbEvent X11Connection::waitEvent(const QDeadlineTimer &deadline,
                                  const std::function<bool(const xcb_generic_event_t *)> &accept)
{
    xcb_flush(m_c);
    for (;;) {
        // The queue is drained before the deadline is looked at, so even an expired deadline
        // returns a matching event that has already arrived.
        while (xcb_generic_event_t *raw = xcb_poll_for_event(m_c)) {
            XcbEvent e(raw);
            if (accept(e.get()))
                return e;
        }
        if (broken())
            return nullptr;
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            return nullptr;
        // One poll lasts at most 1 s, and the loop repeats until the deadline: 2500 ms left takes
        // up to three. A deadline of Forever reports -1 and polls without limit.
        pollfd p{xcb_get_file_descriptor(m_c), POLLIN, 0};
        ::poll(&p, 1, left < 0 ? -1 : int(std::min<qint64>(left, 1000)));
    }
}

std::optional<X11Connection::Property> X11Connection::readProperty(xcb_window_t window, xcb_atom_t property,
                                                                   bool deleteAfter)
{
    Property out;
    uint32_t offset = 0; // in 32-bit units
    for (;;) {
        // Read in slices of 1 MiB; the last slice deletes the property when asked to.
        const uint32_t slice = 1u << 18;
        XcbPtr<xcb_get_property_reply_t> r(xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, offset, slice), nullptr));
        if (!r)
            return std::nullopt;
        // No type means the property does not exist. One that exists but is empty has a type and
        // comes back with empty data.
        if (r->type == XCB_NONE && offset == 0)
            return std::nullopt;
        out.type = r->type;
        out.format = r->format;
        const int len = xcb_get_property_value_length(r.get());
        out.data.append(static_cast<const char *>(xcb_get_property_value(r.get())), len);
        // Offsets count 4-byte units: after a full slice of 1048576 bytes the next read starts at
        // 262144.
        offset += uint32_t(len) / 4;
        if (r->bytes_after == 0)
            break;
    }
    // Reached only after a complete read; a failed one returns earlier and leaves the property in
    // place. The request is queued here and goes out with a later flush or reply.
    if (deleteAfter)
        xcb_delete_property(m_c, window, property);
    return out;
}

QByteArray X11Connection::readTextProperty(xcb_window_t window, xcb_atom_t property)
{
    const auto p = readProperty(window, property);
    return p ? p->data : QByteArray();
}

xcb_window_t X11Connection::readWindowProperty(xcb_window_t window, xcb_atom_t property)
{
    const auto p = readProperty(window, property);
    if (!p || p->format != 32 || p->data.size() < 4)
        return XCB_NONE;
    xcb_window_t w;
    std::memcpy(&w, p->data.constData(), 4);
    return w;
}

xcb_window_t X11Connection::clientWindowOf(xcb_window_t w)
{
    const xcb_atom_t wmState = atom("WM_STATE");
    // Climbs from parent to parent until a window carries WM_STATE, whatever its value. The root
    // ends the search without being tested.
    for (xcb_window_t cur = w; cur != XCB_NONE && cur != m_root;) {
        if (readProperty(cur, wmState))
            return cur;
        XcbPtr<xcb_query_tree_reply_t> t(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, cur), nullptr));
        if (!t)
            return XCB_NONE;
        cur = t->parent;
    }
    return XCB_NONE;
}

} // namespace wl
