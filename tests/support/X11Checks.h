#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>

class QWindow;

namespace wl::test {

// Small looks at the X server from the application's own connection, and the command-line
// tools the X11 tests drive it with.

// Runs xdotool with `args`; true when it succeeded.
bool xdotool(const QStringList &args);
bool clickAt(QPoint p);
// Saves the whole screen as <build>/screenshots/<name>.png.
void screenshot(const QString &name);

uint32_t idOf(QWindow *window);
// The top-level (child of the root) that holds `window`: its frame, or itself when unmanaged.
uint32_t topLevelOf(uint32_t window);
// Position of a top-level in the root's stacking order (bottom = 0), or -1.
int stackIndex(uint32_t topLevel);
// True when the X server's input focus is in `window` (natively on Wayland: when sway says
// that window has the keyboard).
bool focusIn(QWindow *window);
// True when `window` is mapped (natively on Wayland: shown and exposed).
bool viewable(QWindow *window);

} // namespace wl::test
