#pragma once

#include <QString>

namespace wl {

// True when the user's desktop session is a Wayland one: XDG_SESSION_TYPE is "wayland" (any
// case), or a WAYLAND_DISPLAY is set. Global X11 key grabs then only see keys typed into X11
// windows. Thread: any (reads the environment).
bool isWaylandSession();

// The Qt platform plugin the application asks for before it starts: empty to leave Qt's own
// choice (not a Wayland session, or the user named one in QT_QPA_PLATFORM), "xcb" in a
// Wayland session where an X server (Xwayland) answers — the X11 backends give placement,
// stacking and focus hand-back there — and "wayland" where none does. Pure.
QString chooseQtPlatform(bool waylandSession, const QString &userChoice, bool xServerReachable);

// Whether an X server answers on $DISPLAY (a connection is opened and closed again).
// Thread: any. Defined by the system backends.
bool xServerReachable();

// True when the application runs on Qt's Wayland platform plugin (no X connection at all):
// the backends that need X are replaced by Wayland ones or say what they cannot do.
// Thread: any, once the GUI application exists.
bool nativeWaylandRun();

} // namespace wl
