#pragma once

#include <QByteArray>

#include <xcb/xcb.h>

#include <optional>

namespace wl::x11 {

// The application's own X connection, taken from Qt. Every X11 backend uses this one
// connection (requests from any thread are fine; xcb serialises them); events reach the
// backends through Qt's native event filter on the UI thread.
// Calling these without a running X11 Qt application is a fatal error.
xcb_connection_t *connection();
xcb_window_t rootWindow();

// Interned atom (cached after the first call). Thread: any.
xcb_atom_t atom(const char *name);

// Reads a 32-bit property with one value (window, cardinal, atom); nothing when absent.
std::optional<quint32> readCardinal(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);

// Parent of `window` (the root for a top-level window), or XCB_WINDOW_NONE when `window` is
// the root or does not exist.
xcb_window_t parentOf(xcb_window_t window);

// True when `inner` is `outer` or one of its descendants.
bool isInside(xcb_window_t inner, xcb_window_t outer);

// The window with the keyboard focus (may be none, PointerRoot or a sub-window).
xcb_window_t inputFocus();

// True when the window exists and is mapped with all its ancestors.
bool isViewable(xcb_window_t window);

} // namespace wl::x11
