#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

class QWindow;

#include <expected>
#include <functional>
#include <memory>

namespace wl {

// A still of the whole desktop, taken before the region picker shows.
struct ScreenGrab {
    struct Screen {
        QRect geometry; // logical points, as windows are placed
        QImage image;   // the screen's pixels (device pixels; devicePixelRatio set)
        QString output; // the compositor's name of the output it shows, when it has one
    };
    QList<Screen> screens; // the first is the primary screen
    QList<QRect> windows;  // the visible top-level windows, logical points, topmost first
    // The picker's windows over the screens are to be the window manager's full-screen
    // windows rather than windows it leaves alone: through Xwayland the compositor gives the
    // keyboard only to windows it manages.
    bool managedOverlays = false;
};

struct ScreenGrabFailure {
    enum Kind {
        NeedsX11,      // the session offers no way to capture the screen (a Wayland desktop
                       // without screencopy or the portal's Screenshot)
        NeedsXwayland, // the region picker cannot cover the screen (a native Wayland run)
        Cancelled,     // the user said no when the desktop asked
        Failed,        // the window system or the desktop refused, or its picture was unreadable
    };
    Kind kind = Failed;
    QString message;
};

// Takes the desktop's picture and where its windows are.
// Thread: UI thread; needs the GUI application.
class ScreenGrabBackend
{
public:
    using Grabbed = std::expected<ScreenGrab, ScreenGrabFailure>;
    using Done = std::function<void(Grabbed)>;

    virtual ~ScreenGrabBackend() = default;
    // Takes the picture and calls `done` once on the UI thread: before returning, or later
    // when the desktop asks the user first. `done` is not called once the backend is gone.
    virtual void grab(Done done) = 0;
    // Puts one of the region picker's windows, just shown, over `screen` where the window
    // manager must be told (managed windows on a desktop of several outputs). The default
    // leaves the window where it asked to be.
    virtual void placeOverlay(QWindow *window, const ScreenGrab::Screen &screen)
    {
        (void)window;
        (void)screen;
    }
};

// The platform's screen grabber. Construct on the UI thread with the GUI application running.
std::unique_ptr<ScreenGrabBackend> createScreenGrabBackend();

} // namespace wl
