#pragma once

#include "platform/ScreenGrabBackend.h"

namespace wl {

// The root window's picture under every screen, the primary first, with the visible
// top-level windows. Thread: UI thread, on the xcb platform.
ScreenGrabBackend::Grabbed grabX11Screens();
// The root window's mapped children (the window manager's frames, override-redirect
// windows), topmost first, in logical points. Thread: UI thread, on the xcb platform.
QList<QRect> x11TopLevelWindows();

} // namespace wl
