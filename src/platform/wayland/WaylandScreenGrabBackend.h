#pragma once

#include "platform/ScreenGrabBackend.h"
#include "platform/wayland/WaylandScreencopy.h"

#include <QImage>
#include <QList>
#include <QRect>

namespace wl {

// How a Wayland session's screen is taken, chosen once at start.
enum class WaylandCaptureWay {
    Screencopy, // the compositor's wlr screencopy (sway, Hyprland, river, labwc)
    Portal,     // the desktop portal's Screenshot (GNOME, KDE Plasma): asked at each grab
};

// The session's way: screencopy when the compositor offers it, else the portal (whose
// absence shows at the first grab, as a clear failure).
WaylandCaptureWay chooseWaylandCaptureWay();

// The screen grabber of a Wayland session, chosen at start. The region picker runs on
// Xwayland (X11 windows above everything, placed where the still was taken); a run without
// an X connection fails with NeedsXwayland.
std::unique_ptr<ScreenGrabBackend> createWaylandScreenGrabBackend();

// Pure parts, public for tests.
// The desktop's screens (logical geometry, the primary first) covered by the outputs'
// pictures: each screen takes the picture of the output at its place, else the one of its
// name, else (one of each) the only one. Screens no picture covers are left out.
struct ScreenPlace {
    QRect geometry;
    QString name;
};
QList<ScreenGrab::Screen> screensFromOutputs(const QList<ScreenPlace> &screens,
                                             const QList<WaylandOutputPicture> &outputs);
// The screens' parts of one picture of the whole desktop (the union of `screens`), each at
// the picture's scale.
QList<ScreenGrab::Screen> screensFromDesktopPicture(const QList<ScreenPlace> &screens, const QImage &desktop);

} // namespace wl
