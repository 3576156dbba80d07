#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

namespace wl {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <class T>
using XcbPtr = std::unique_ptr<T, FreeDeleter>;
using XcbEvent = XcbPtr<xcb_generic_event_t>;

// One private connection to the X server named by $DISPLAY, with the helpers the selection
// and typing backends share. Independent of Qt's own connection, so it works in a process
// without a GUI.
// Thread: use from one thread at a time (the thread that holds it); not shared.
class X11Connection
{
public:
    // Connects to $DISPLAY and looks up the XFIXES and XTEST extensions.
    static Result<std::unique_ptr<X11Connection>> open();
    ~X11Connection();
    X11Connection(const X11Connection &) = delete;
    X11Connection &operator=(const X11Connection &) = delete;

    xcb_connection_t *c() const { return m_c; }
    xcb_window_t root() const { return m_root; }
    bool broken() const { return xcb_connection_has_error(m_c) != 0; }
    bool hasXFixes() const { return m_xfixesEvent >= 0; }
    bool hasXTest() const { return m_hasXTest; }
    // First event code of XFIXES (its SelectionNotify is this + 0); -1 without the extension.
    int xfixesEventBase() const { return m_xfixesEvent; }

    // Interned atom for `name`, cached per connection.
    xcb_atom_t atom(const QByteArray &name);
    QByteArray atomName(xcb_atom_t atom);

    // A round trip: every request sent before it has been processed. False when the
    // connection is broken.
    bool sync();

    // An unmapped window of our own, receiving `eventMask` events.
    xcb_window_t createWindow(uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE);
    // The server's current time, read from a PropertyNotify on `window` (which must select
    // PropertyChange). Falls back to CurrentTime when the server does not answer in time.
    xcb_timestamp_t serverTime(xcb_window_t window);

    // Waits until `deadline` for an event `accept` takes; others are dropped. Returns null on
    // timeout or when the connection breaks.
    XcbEvent waitEvent(const QDeadlineTimer &deadline, const std::function<bool(const xcb_generic_event_t *)> &accept);

    // Reads a whole property (any type). Null when the window or property is missing.
    struct Property {
        xcb_atom_t type = XCB_NONE;
        uint8_t format = 0;
        QByteArray data;
    };
    std::optional<Property> readProperty(xcb_window_t window, xcb_atom_t property, bool deleteAfter = false);

    // Text of a STRING / UTF8_STRING property; empty when missing.
    QByteArray readTextProperty(xcb_window_t window, xcb_atom_t property);
    // The first value of a 32-bit WINDOW property, or XCB_NONE.
    xcb_window_t readWindowProperty(xcb_window_t window, xcb_atom_t property);
    // The top-level window of the application window `w` is in (or `w` itself): the nearest
    // window up the tree with WM_STATE. XCB_NONE for a window no application owns (a
    // compositor's own "no focus" window).
    xcb_window_t clientWindowOf(xcb_window_t w);

private:
    explicit X11Connection(xcb_connection_t *c);

    xcb_connection_t *m_c;
    xcb_window_t m_root = XCB_NONE;
    int m_xfixesEvent = -1;
    bool m_hasXTest = false;
    QHash<QByteArray, xcb_atom_t> m_atoms;
};

} // namespace wl
