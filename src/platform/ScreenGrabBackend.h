#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <expected>
#include <memory>

namespace wl {

// A still of the whole desktop, taken before the region picker shows.
struct ScreenGrab {
    struct Screen {
        QRect geometry; // logical points, as windows are placed
        QImage image;   // the screen's pixels (device pixels; devicePixelRatio set)
    };
    QList<Screen> screens; // the first is the primary screen
    QList<QRect> windows;  // the visible top-level windows, logical points, topmost first
};

struct ScreenGrabFailure {
    enum Kind {
        NeedsX11, // the session cannot be captured this way (a Wayland session)
        Failed,   // the window system refused
    };
    Kind kind = Failed;
    QString message;
};

// Takes the desktop's picture and where its windows are.
// Thread: UI thread; needs the GUI application.
class ScreenGrabBackend
{
public:
    virtual ~ScreenGrabBackend() = default;
    virtual std::expected<ScreenGrab, ScreenGrabFailure> grab() = 0;
};

// The platform's screen grabber. Construct on the UI thread with the GUI application running.
std::unique_ptr<ScreenGrabBackend> createScreenGrabBackend();

} // namespace wl
