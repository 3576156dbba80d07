#include "panels/PickPlacement.h"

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

} // namespace wl::pick_placement
