#pragma once

#include <QPoint>

class QWindow;

namespace wl {

// Natively on Wayland a program cannot place its windows, and Qt keeps no position for them
// (a window reports (0, 0) wherever it is). The place the app asks for is kept on the window
// instead, for the panel backend, which has the compositor move the window there where it
// can (sway), and for whoever reads the window's place back. Elsewhere these are the window's
// own position. Thread: UI thread.

// Dynamic property of the window that holds the place asked for (a QPoint).
inline constexpr const char *kWindowPlaceProperty = "wordlarkPlace";

// Moves `window` to `topLeft` (logical points of the virtual desktop).
void placeWindow(QWindow *window, QPoint topLeft);
// Where `window` is: natively on Wayland the place last asked for (its position until then),
// elsewhere its position.
QPoint windowPlace(const QWindow *window);

} // namespace wl
