/*
 * Wraps Qt's X connection in small synchronous queries for atoms, properties, the window tree and
 * the focus. Nearly every query sends one request and waits for its reply, so each costs a round
 * trip; the connection, root window and atoms are kept after their first use. A failed request,
 * such as one for a window that has gone, turns into none, false or an empty optional instead of
 * an error for the caller.
 */
#include "platform/x11/X11QtConnection.h"

#include <QGuiApplication>
#include <QHash>
#include <QMutex>

#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

namespace wl::x11 {

namespace {

// Never returns null, because qFatal ends the process; callers therefore use the result unchecked.
QNativeInterface::QX11Application *native()
{
    auto *app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!app || !app->connection())
        qFatal("the X11 backend needs the application to run on X11 (QT_QPA_PLATFORM=xcb)");
    return app;
}

// Owns a reply that xcb allocated with malloc. Copying is deleted because two owners would free
// the same block twice.
template <class T>
struct Freed {
    T *p;
    explicit Freed(T *ptr)
        : p(ptr)
    {
    }
    ~Freed() { std::free(p); }
    Freed(const Freed &) = delete;
    Freed &operator=(const Freed &) = delete;
    T *operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

} // namespace

xcb_connection_t *connection()
{
    // Initialised once, on the first call, which must come after the application object exists. Qt
    // keeps ownership of the connection.
    static xcb_connection_t *const c = native()->connection();
    return c;
}

xcb_window_t rootWindow()
{
    static const xcb_window_t root = [] {
        auto *app = native();
        int screenNumber = 0;
        if (Display *dpy = app->display())
            screenNumber = DefaultScreen(dpy);
        // Screens can only be reached by stepping: for default screen 1 the loop advances once,
        // and for 0 not at all.
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(app->connection()));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        return it.data->root;
    }();
    return root;
}

xcb_atom_t atom(const char *name)
{
    static QMutex mutex;
    static QHash<QByteArray, xcb_atom_t> cache;
    const QByteArray key(name);
    {
        // The lock is dropped during the round trip. Two threads may then both ask for a new name,
        // which is harmless as the server gives both the same atom.
        QMutexLocker lock(&mutex);
        if (auto it = cache.constFind(key); it != cache.constEnd())
            return *it;
    }
    xcb_connection_t *c = connection();
    Freed<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    QMutexLocker lock(&mutex);
    cache.insert(key, a);
    return a;
}

std::optional<quint32> readCardinal(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    xcb_connection_t *c = connection();
    // The length 1 counts 32-bit units, so at most 4 bytes come back. A property of another type
    // arrives with no value and fails the length test.
    Freed<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.p) < 4)
        return std::nullopt;
    return *static_cast<const quint32 *>(xcb_get_property_value(reply.p));
}

xcb_window_t parentOf(xcb_window_t window)
{
    if (window == XCB_WINDOW_NONE || window == rootWindow())
        return XCB_WINDOW_NONE;
    xcb_connection_t *c = connection();
    Freed<xcb_query_tree_reply_t> reply(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    return reply ? reply->parent : xcb_window_t(XCB_WINDOW_NONE);
}

bool isInside(xcb_window_t inner, xcb_window_t outer)
{
    if (outer == XCB_WINDOW_NONE)
        return false;
    // Climbs one parent per round trip, at most 64 levels. A focus window two levels below `outer`
    // matches on the third comparison; a window destroyed on the way yields none and ends the
    // loop.
    for (int depth = 0; inner != XCB_WINDOW_NONE && depth < 64; ++depth) {
        if (inner == outer)
            return true;
        if (inner == rootWindow())
            return false;
        inner = parentOf(inner);
    }
    return false;
}

xcb_window_t inputFocus()
{
    xcb_connection_t *c = connection();
    Freed<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
}

bool isViewable(xcb_window_t window)
{
    if (window == XCB_WINDOW_NONE)
        return false;
    xcb_connection_t *c = connection();
    Freed<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

} // namespace wl::x11
