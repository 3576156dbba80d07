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
    const std::int64_t hi = lo + length;
    const std::int64_t after = p + kOffset;
    if (after + extent <= hi)
        return std::max(after, lo);
    const std::int64_t before = p - kOffset - extent;
    if (before >= lo)
        return std::min(before, hi - extent);
    return std::max(lo, hi - extent);
}

std::int64_t keepAxis(std::int64_t start, std::int64_t extent, std::int64_t lo, std::int64_t length)
{
    return std::max(lo, std::min(start, lo + length - extent));
}

} // namespace

int toInt32(double v)
{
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

} // namespace wl::pick_placement
