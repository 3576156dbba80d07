#pragma once

#include "core/Result.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

namespace wl {

// One output's picture as the compositor's screencopy gives it, turned upright.
struct WaylandOutputPicture {
    QString name;  // the output's name ("HEADLESS-1", "DP-2"), when the compositor tells
    QRect logical; // where the output is on the desktop, in logical points
    QImage image;  // its pixels (device pixels; devicePixelRatio = pixels per logical point)
};

// Whether the compositor named by $WAYLAND_DISPLAY offers wlr screencopy.
// Thread: any (a private connection, closed before returning).
bool waylandOffersScreencopy();

// Takes a picture of every output through wlr screencopy (sway, Hyprland, river, labwc), the
// pointer left out. Fails when no compositor answers, it offers no screencopy, or a copy
// fails or takes longer than `timeoutMs`.
// Thread: any (a private connection, closed before returning).
Result<QList<WaylandOutputPicture>> captureWaylandOutputs(int timeoutMs = 3000);

} // namespace wl
