#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace wl {

// Where the pick window's top-left corner goes: 5 points right of and below the pointer.
// Pure functions; 32-bit results saturate instead of overflowing.
namespace pick_placement {

inline constexpr int kOffset = 5;

// A coordinate as a 32-bit integer: truncated toward zero, clamped to the 32-bit range, and
// 0 when it is not a number.
int toInt32(double v);

// Pointer in bottom-left-origin screen points (y up, origin at the main display's bottom-left
// corner) to top-left-origin points: (trunc x, H − trunc y), H = main display height.
QPoint bottomLeftToTopLeft(double x, double y, int mainDisplayHeight);

// Top-left corner of the pick window for a pointer in top-left-origin points.
QPoint windowTopLeft(QPoint pointerTopLeft);

// Where a window of `size` goes next to `pointer` so that all of it lies on `area` (the
// available part of the monitor under the pointer): 5 points right of and below the pointer;
// where that runs past the right (bottom) edge, 5 points left of (above) the pointer instead;
// where neither side has room, as close to that side as the area allows. A window larger
// than the area keeps its top-left corner on the area's top-left. An empty area places as
// windowTopLeft() does.
QPoint fitNearPointer(QPoint pointer, QSize size, const QRect &area);

// `rect` moved (not resized) the least so that it lies on `area`; its top-left stays on the
// area when it is larger than the area.
QPoint keepOnArea(const QRect &rect, const QRect &area);

// Where the pick window is placed from (as from a pointer, with fitNearPointer) when neither
// the pointer nor the window with the keyboard is known: at the launcher's last place
// `launcher`, so that a window of `size` opens at the launcher's top-left corner, moved the
// least to lie whole on the screen (of `screens`, their available areas) that holds most of
// the launcher, or on the screen nearest to its middle when none holds any of it. The anchor
// lies on that screen. No screens: the launcher's corner.
QPoint anchorAtLauncher(const QRect &launcher, QSize size, const QList<QRect> &screens);

} // namespace pick_placement

} // namespace wl
