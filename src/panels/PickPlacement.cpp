/*
 * Computes window positions as plain integer geometry, without touching a window or screen. The
 * fitting functions work one axis at a time in 64 bits and narrow the result with saturate(), so
 * sums near the 32-bit limits do not wrap. anchorAtLauncher() chooses a screen for the launcher's
 * rectangle and uses keepOnArea() to derive a point that callers treat like a pointer.
 */
#include "panels/PickPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace wl::pick_placement {

namespace {

int saturate(std::int64_t v)
{
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<int>(v < lo ? lo : (v > hi ? hi : v));
}

// One axis of fitNearPointer: the span [lo, lo + length) of the area, the pointer at p.
std::int64_t fitAxis(std::int64_t p, std::int64_t extent, std::int64_t lo, std::int64_t length)
{
    // One past the last coordinate, so a window may end exactly on it. With lo 0, length 1000 and
    // extent 300, p = 695 gives 700, which just fits; p = 696 flips to the other side, 696 - 5 -
    // 300 = 391.
    const std::int64_t hi = lo + length;
    const std::int64_t after = p + kOffset;
    if (after + extent <= hi)
        return std::max(after, lo);
    const std::int64_t before = p - kOffset - extent;
    // The min matters for a pointer beyond the far edge: in a span of 0 to 1000, p = 1200 and
    // extent 300 give 895, pulled back to 700.
    if (before >= lo)
        return std::min(before, hi - extent);
    // Neither side has room, so the window is pushed against the far edge: extent 800 and p = 500
    // in 0 to 1000 give 200. An extent longer than the span ends at lo.
    return std::max(lo, hi - extent);
}

std::int64_t keepAxis(std::int64_t start, std::int64_t extent, std::int64_t lo, std::int64_t length)
{
    // The outer max is applied last, so lo wins when the extent is longer than the span.
    return std::max(lo, std::min(start, lo + length - extent));
}

} // namespace

int toInt32(double v)
{
    // NaN fails every ordered comparison and would slip past the range tests below to the cast,
    // which is undefined for values an int cannot hold. Infinities are caught by those tests.
    if (std::isnan(v))
        return 0;
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<int>(std::trunc(v));
}

QPoint bottomLeftToTopLeft(double x, double y, int mainDisplayHeight)
{
    const int ix = toInt32(x);
    const int iy = toInt32(y);
    // Example: height 900 and y = 100.7 give 900 - 100 = 800.
    return QPoint(ix, saturate(std::int64_t(mainDisplayHeight) - iy));
}

QPoint windowTopLeft(QPoint pointerTopLeft)
{
    return QPoint(saturate(std::int64_t(pointerTopLeft.x()) + kOffset),
                  saturate(std::int64_t(pointerTopLeft.y()) + kOffset));
}

QPoint fitNearPointer(QPoint pointer, QSize size, const QRect &area)
{
    if (area.isEmpty())
        return windowTopLeft(pointer);
    const std::int64_t w = std::max(0, size.width());
    const std::int64_t h = std::max(0, size.height());
    return QPoint(saturate(fitAxis(pointer.x(), w, area.x(), area.width())),
                  saturate(fitAxis(pointer.y(), h, area.y(), area.height())));
}

QPoint keepOnArea(const QRect &rect, const QRect &area)
{
    if (area.isEmpty())
        return rect.topLeft();
    return QPoint(saturate(keepAxis(rect.x(), std::max(0, rect.width()), area.x(), area.width())),
                  saturate(keepAxis(rect.y(), std::max(0, rect.height()), area.y(), area.height())));
}

QPoint anchorAtLauncher(const QRect &launcher, QSize size, const QList<QRect> &screens)
{
    const QRect *best = nullptr;
    // Starting at 0 with a strict comparison leaves best null when no screen shares any area with
    // the launcher; on a tie the first screen stays.
    std::int64_t bestOverlap = 0;
    for (const QRect &s : screens) {
        const QRect common = s.intersected(launcher);
        const std::int64_t overlap = common.isEmpty() ? 0 : std::int64_t(common.width()) * common.height();
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            best = &s;
        }
    }
    if (!best) {
        const QPoint middle = launcher.center();
        std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
        for (const QRect &s : screens) {
            if (s.isEmpty())
                continue;
            // Distance from the middle to the screen's span on this axis, 0 when inside it.
            // Squares are enough for comparing, so no root is taken.
            const std::int64_t dx = middle.x() < s.left() ? std::int64_t(s.left()) - middle.x()
                : middle.x() > s.right()                  ? std::int64_t(middle.x()) - s.right()
                                                          : 0;
            const std::int64_t dy = middle.y() < s.top() ? std::int64_t(s.top()) - middle.y()
                : middle.y() > s.bottom()                ? std::int64_t(middle.y()) - s.bottom()
                                                         : 0;
            if (dx * dx + dy * dy < bestDistance) {
                bestDistance = dx * dx + dy * dy;
                best = &s;
            }
        }
    }
    if (!best)
        return launcher.topLeft();
    const QPoint target = keepOnArea(QRect(windowTopLeft(launcher.topLeft()), size), *best);
    // Takes off the 5 points that fitNearPointer() adds to a pointer. The clamp matters when
    // target touches the left or top edge: on a screen starting at 0, 0 - 5 becomes 0.
    return QPoint(std::clamp(target.x() - kOffset, best->left(), best->right()),
                  std::clamp(target.y() - kOffset, best->top(), best->bottom()));
}

} // namespace wl::pick_placement
