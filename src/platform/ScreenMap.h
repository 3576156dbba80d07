#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

namespace wl {

// Converts device pixels (what the window system reports for the pointer) to the logical
// points windows are placed in. Each screen keeps its top-left corner in both systems and
// scales its extent by its device pixel ratio. Pure; copies are cheap.
struct ScreenMap {
    struct Screen {
        QRect logical; // the screen's logical geometry (top-left is shared with device pixels)
        qreal ratio = 1.0;
    };
    QList<Screen> screens; // the first is the primary screen

    // The logical point for `device`, truncated; a point on no screen uses the primary one.
    QPoint toLogical(QPoint device) const;
};

} // namespace wl
