#pragma once

#include <QPoint>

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

} // namespace pick_placement

} // namespace wl
