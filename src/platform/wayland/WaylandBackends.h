#pragma once

#include <QStringList>

namespace wl {

// What the Wayland compositor of this session offers the backends, learned at start.
struct WaylandCapabilities {
    bool connected = false;        // a compositor answered on $WAYLAND_DISPLAY
    bool dataControl = false;      // selections of every application (wlr data control)
    bool primarySelection = false; // ... including the primary selection
    bool virtualKeyboard = false;  // keys into other applications (zwp virtual keyboard)
    bool toplevels = false;        // which application is active (wlr foreign toplevels)
    QStringList interfaces;        // every global offered
};

// Asks the compositor named by $WAYLAND_DISPLAY; all false when none answers.
// Thread: any (a private connection, closed before returning).
WaylandCapabilities probeWaylandCapabilities();

} // namespace wl
