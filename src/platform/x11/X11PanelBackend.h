#pragma once

#include "platform/DesktopSession.h"

#include "platform/PanelBackend.h"

#include <xcb/xcb.h>

#include <memory>
#include <vector>

namespace wl {

class X11Panel;

// Panels on X11. Level 3 is a managed, frameless tool window kept above ordinary windows by
// the window manager (_NET_WM_STATE_ABOVE); a higher level is an override-redirect window
// that this backend raises itself, after every lower-level panel it shows. Window managers
// restack the frames they manage below a window of their own (openbox: its support window),
// so an override-redirect window raised once stays above every managed window, the launcher
// included. Panels never show in the taskbar or pager, cast no shadow and are not focused by
// the window manager on map or click (the override-redirect one is not managed at all).
//
// Keyboard: taking it remembers the window outside this process that had it (the
// _NET_ACTIVE_WINDOW client and the exact focus window); giving it back asks the window
// manager to activate that window (_NET_ACTIVE_WINDOW, source "pager"), falls back to
// SetInputFocus, and returns only once the X server reports the focus there (bounded wait).
//
// Thread: UI thread only. Needs the application's X connection (see X11Connection).
class X11PanelBackend : public PanelBackend
{
public:
    X11PanelBackend();
    ~X11PanelBackend() override;

    std::shared_ptr<NativePanel> adopt(QWindow *window) override;

    // Used by the panels.
    void rememberFocusOwner();
    void handBackFocus();
    bool isOwnWindow(xcb_window_t window) const;
    // Raises every visible panel above `level`, lowest level first.
    void raisePanelsAbove(int level);
    // Whether the X server is a Wayland compositor's Xwayland (fixed at start).
    bool onXwayland() const { return m_onXwayland; }

private:
    bool m_onXwayland = isWaylandSession() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    std::vector<std::shared_ptr<X11Panel>> m_panels;
    xcb_window_t m_prevActive = XCB_WINDOW_NONE; // client window the WM had active
    xcb_window_t m_prevFocus = XCB_WINDOW_NONE;  // exact focus window
};

} // namespace wl
