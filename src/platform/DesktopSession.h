#pragma once

namespace wl {

// True when the user's desktop session is a Wayland one: XDG_SESSION_TYPE is "wayland" (any
// case), or a WAYLAND_DISPLAY is set. Global X11 key grabs then only see keys typed into X11
// windows. Thread: any (reads the environment).
bool isWaylandSession();

} // namespace wl
