/*
 * Finds the first screen whose device-pixel rectangle holds the point, then scales the point's
 * offset from that screen's corner.
 */
#include "platform/ScreenMap.h"

#include <cmath>

namespace wl {

QPoint ScreenMap::toLogical(QPoint device) const
{
    if (screens.isEmpty())
        return device;
    const Screen *chosen = &screens.first();
    for (const Screen &s : screens) {
        const QRect deviceRect(
            s.logical.topLeft(),
            QSize(int(std::lround(s.logical.width() * s.ratio)), int(std::lround(s.logical.height() * s.ratio))));
        if (deviceRect.contains(device)) {
            chosen = &s;
            break;
        }
    }
    const QPoint origin = chosen->logical.topLeft();
    const qreal r = chosen->ratio > 0 ? chosen->ratio : 1.0;
    // Only the offset is divided: with a screen at (1920, 0) and ratio 2, device (2120, 100) gives
    // (2020, 50).
    return origin
        + QPoint(int(std::trunc((device.x() - origin.x()) / r)), int(std::trunc((device.y() - origin.y()) / r)));
}

} // namespace wl
