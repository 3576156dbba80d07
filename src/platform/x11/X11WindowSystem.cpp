#include "platform/WindowSystem.h"

#include "platform/DesktopSession.h"
#include "platform/x11/X11QtConnection.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace wl {

bool translucentWindowsSupported()
{
    // A Wayland compositor always composes its windows' surfaces.
    if (nativeWaylandRun())
        return true;
    // Another Qt platform (offscreen, vnc) draws into memory: nothing to look through.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    xcb_connection_t *c = x11::connection();
    // A compositing manager owns the selection _NET_WM_CM_S0 (screen 0, where Qt's windows are).
    auto *owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, x11::atom("_NET_WM_CM_S0")), nullptr);
    const bool composited = owner && owner->owner != XCB_NONE;
    std::free(owner);
    return composited;
}

} // namespace wl
