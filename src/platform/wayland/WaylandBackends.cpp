/*
 * Opens a short-lived connection to the compositor and turns the globals it announces into
 * capability flags, which all stay false when no connection can be made.
 */
#include "platform/wayland/WaylandBackends.h"

#include "platform/wayland/WaylandClient.h"

namespace wl {

WaylandCapabilities probeWaylandCapabilities()
{
    WaylandCapabilities caps;
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return caps;
    auto client = WaylandClient::open();
    if (!client)
        return caps;
    caps.connected = true;
    caps.interfaces = (*client)->interfaces();
    caps.dataControl = (*client)->dataControl() && (*client)->seat();
    // Data control delivers the primary selection from version 2 on, so version 1 leaves this
    // false.
    caps.primarySelection = caps.dataControl && (*client)->dataControlVersion() >= 2;
    caps.virtualKeyboard = (*client)->offers(QStringLiteral("zwp_virtual_keyboard_manager_v1"));
    caps.toplevels = (*client)->offers(QStringLiteral("zwlr_foreign_toplevel_manager_v1"));
    return caps;
}

} // namespace wl
