#pragma once

namespace wl {

// Whether the window system draws windows with transparent parts over what lies behind them
// (on X11: a compositing manager runs). Without it, a window's transparent pixels show black,
// so views shape their window instead of drawing a soft shadow.
// Thread: UI thread; needs the GUI application.
bool translucentWindowsSupported();

} // namespace wl
