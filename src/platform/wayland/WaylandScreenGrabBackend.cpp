/*
 * Takes a still of the desktop in a Wayland session and hands it out as one picture per Qt screen,
 * along with the rectangles of the windows a click can pick. A grab first needs Qt to run on X,
 * then goes either straight to the compositor or through the desktop portal; both ways end in a
 * filled ScreenGrab or a failure of a given kind. Qt's screens set the order and geometry of the
 * result, and two pure functions fit the pictures to them. On sway with several screens, the
 * picker's windows are then moved to their outputs by command.
 */
#include "platform/wayland/WaylandScreenGrabBackend.h"

#include "platform/wayland/PortalScreenshot.h"
#include "platform/wayland/SwayIpc.h"
#include "platform/x11/X11ScreenGrabBackend.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace wl {

namespace {

// Info and above show by default, so the debug line with the capture time needs the category
// turned up.
Q_LOGGING_CATEGORY(lcGrab, "wordlark.screengrab", QtInfoMsg)

ScreenGrabFailure failure(ScreenGrabFailure::Kind kind, const QString &message)
{
    return ScreenGrabFailure{kind, message};
}

QList<ScreenPlace> qtScreens()
{
    QList<QScreen *> screens = QGuiApplication::screens();
    // The primary is removed before it is prepended, or it would be listed twice. The other
    // screens keep Qt's order, and so do the fitting functions below.
    if (QScreen *primary = QGuiApplication::primaryScreen()) {
        screens.removeAll(primary);
        screens.prepend(primary);
    }
    QList<ScreenPlace> out;
    for (QScreen *s : screens)
        out.append({s->geometry(), s->name()});
    return out;
}

// The windows the picker offers to a click: sway knows every window, native or not; elsewhere
// the X server knows its own.
QList<QRect> visibleWindows()
{
    // When sway gives no list, the X server's list serves here too.
    if (!qEnvironmentVariableIsEmpty("SWAYSOCK"))
        if (std::optional<QList<QRect>> windows = swayVisibleWindows())
            return *windows;
    return x11TopLevelWindows();
}

class WaylandScreenGrabBackend : public ScreenGrabBackend
{
public:
    explicit WaylandScreenGrabBackend(WaylandCaptureWay way)
        : m_way(way)
    {
    }

    // Without an X connection and with screencopy, done is called before this returns; the
    // portal's outcome reaches it through the callback.
    void grab(Done done) override
    {
        // The picker's windows must lie over the screens where the still was taken, above
        // every other window: an X11 window can be put there, a native Wayland one cannot.
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            done(std::unexpected(
                failure(ScreenGrabFailure::NeedsXwayland,
                        QStringLiteral("the region picker needs Xwayland; this run has no X connection"))));
            return;
        }
        if (m_way == WaylandCaptureWay::Screencopy) {
            done(fromScreencopy());
            return;
        }
        if (!m_portal)
            m_portal = std::make_unique<PortalScreenshot>(QDBusConnection::sessionBus());
        // The callback holds its own copy of done and uses nothing of this object.
        m_portal->take([done](PortalScreenshot::Outcome taken) {
            switch (taken.kind) {
            // Only a taken picture goes on below the switch; the other kinds report and return, so
            // done is not called a second time.
            case PortalScreenshot::Outcome::Taken: break;
            case PortalScreenshot::Outcome::Cancelled:
                done(std::unexpected(failure(ScreenGrabFailure::Cancelled, taken.message)));
                return;
            case PortalScreenshot::Outcome::NoPortal:
                qCInfo(lcGrab, "no way to capture the screen: %s", qPrintable(taken.message));
                done(std::unexpected(failure(
                    ScreenGrabFailure::NeedsX11,
                    QStringLiteral("this Wayland desktop offers neither screencopy nor the portal's Screenshot"))));
                return;
            case PortalScreenshot::Outcome::Failed:
                qCWarning(lcGrab, "the desktop portal's screenshot failed: %s", qPrintable(taken.message));
                done(std::unexpected(failure(ScreenGrabFailure::Failed, taken.message)));
                return;
            }
            ScreenGrab out;
            out.screens = screensFromDesktopPicture(qtScreens(), taken.image);
            if (out.screens.isEmpty()) {
                done(std::unexpected(failure(ScreenGrabFailure::Failed, QStringLiteral("no screen"))));
                return;
            }
            out.windows = visibleWindows();
            out.managedOverlays = true;
            done(std::move(out));
        });
    }

    // sway maps every new window on the focused output: each picker window is sent to its
    // own output there, full screen, once sway knows it (a moment after it is shown).
    void placeOverlay(QWindow *window, const ScreenGrab::Screen &screen) override
    {
        // The name goes between quotes into a sway command, so only plain names such as DP-1 pass;
        // a quote or a semicolon could end the argument early. An empty name fails the match too,
        // and the window then stays where sway mapped it.
        static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_.-]+$"));
        if (qEnvironmentVariableIsEmpty("SWAYSOCK") || QGuiApplication::screens().size() < 2
            || !plainName.match(screen.output).hasMatch())
            return;
        // The order counts: the window leaves full screen, moves, and only then fills the output
        // it has arrived on. The id is the X11 window's, which sway matches for Xwayland windows.
        const QString command =
            QStringLiteral("[id=%1] fullscreen disable, move container to output \"%2\", fullscreen enable")
                .arg(window->winId())
                .arg(screen.output);
        // As a child of the window, the timer dies with it, so closing the picker early ends the
        // retries.
        auto *retry = new QTimer(window);
        retry->setInterval(15);
        QObject::connect(retry, &QTimer::timeout, retry, [retry, command, tries = 0]() mutable {
            // Only failed commands are counted. The 101st failure gives up with a warning, after
            // at least 101 x 15 = 1515 ms; a success stops the timer at once.
            if (swayCommand(command) || ++tries > 100) {
                if (tries > 100)
                    qCWarning(lcGrab, "sway did not move the region picker: %s", qPrintable(command));
                retry->deleteLater();
            }
        });
        retry->start();
    }

private:
    // Works through the whole capture before it returns. The measured time includes listing the
    // windows.
    Grabbed fromScreencopy()
    {
        QElapsedTimer timer;
        timer.start();
        Result<QList<WaylandOutputPicture>> outputs = captureWaylandOutputs();
        if (!outputs) {
            qCWarning(lcGrab, "screencopy failed: %s", qPrintable(outputs.error()));
            return std::unexpected(failure(ScreenGrabFailure::Failed, outputs.error()));
        }
        ScreenGrab out;
        out.screens = screensFromOutputs(qtScreens(), *outputs);
        if (out.screens.isEmpty())
            return std::unexpected(failure(ScreenGrabFailure::Failed,
                                           QStringLiteral("no output of the compositor lies where the screens are")));
        out.windows = visibleWindows();
        out.managedOverlays = true;
        qCDebug(lcGrab, "screencopy of %lld outputs in %lld ms", qlonglong(outputs->size()), timer.elapsed());
        return out;
    }

    WaylandCaptureWay m_way;
    // Made at the first grab that needs it and kept for the later ones.
    std::unique_ptr<PortalScreenshot> m_portal;
};

} // namespace

// Opens a short connection to the compositor to ask, so the result is worth keeping rather than
// asking again.
WaylandCaptureWay chooseWaylandCaptureWay()
{
    return waylandOffersScreencopy() ? WaylandCaptureWay::Screencopy : WaylandCaptureWay::Portal;
}

std::unique_ptr<ScreenGrabBackend> createWaylandScreenGrabBackend()
{
    const WaylandCaptureWay way = chooseWaylandCaptureWay();
    qCInfo(lcGrab, "screen capture: %s",
           way == WaylandCaptureWay::Screencopy ? "wlr screencopy" : "the desktop portal's Screenshot");
    return std::make_unique<WaylandScreenGrabBackend>(way);
}

QList<ScreenGrab::Screen> screensFromOutputs(const QList<ScreenPlace> &screens,
                                             const QList<WaylandOutputPicture> &outputs)
{
    QList<ScreenGrab::Screen> out;
    for (const ScreenPlace &s : screens) {
        const WaylandOutputPicture *match = nullptr;
        // The whole rectangle must agree, not just the corner. The loop does not stop at a match,
        // so of two outputs showing the same place the later one is taken.
        for (const WaylandOutputPicture &o : outputs)
            if (o.logical == s.geometry)
                match = &o;
        // Unnamed outputs are skipped, or one would match any screen without a name.
        if (!match)
            for (const WaylandOutputPicture &o : outputs)
                if (!o.name.isEmpty() && o.name == s.name)
                    match = &o;
        if (!match && screens.size() == 1 && outputs.size() == 1)
            match = &outputs.first();
        if (!match || match->image.isNull() || s.geometry.isEmpty())
            continue;
        QImage image = match->image;
        // The ratio follows Qt's width for the screen, not the output's own logical width: 3840
        // pixels on a screen 1920 wide give 2.0.
        image.setDevicePixelRatio(qreal(image.width()) / s.geometry.width());
        out.append({s.geometry, image, match->name});
    }
    return out;
}

QList<ScreenGrab::Screen> screensFromDesktopPicture(const QList<ScreenPlace> &screens, const QImage &desktop)
{
    QRect all;
    for (const ScreenPlace &s : screens)
        all = all.united(s.geometry);
    QList<ScreenGrab::Screen> out;
    // Also keeps the divisions below from dividing by zero.
    if (all.isEmpty() || desktop.isNull())
        return out;
    // Two 1920x1080 screens side by side in a 7680x2160 picture give 2.0 both ways; the second
    // screen's part then starts at x = 3840 and is 3840 wide.
    const qreal rx = qreal(desktop.width()) / all.width();
    const qreal ry = qreal(desktop.height()) / all.height();
    const QImage plain = desktop.convertToFormat(QImage::Format_RGB32);
    for (const ScreenPlace &s : screens) {
        // Taken from the union's corner, since a screen left of or above the origin has negative
        // coordinates while the picture starts at (0, 0).
        const QPointF at = QPointF(s.geometry.topLeft() - all.topLeft());
        const QRect part(qRound(at.x() * rx), qRound(at.y() * ry), qRound(s.geometry.width() * rx),
                         qRound(s.geometry.height() * ry));
        QImage image = plain.copy(part);
        if (image.isNull())
            continue;
        image.setDevicePixelRatio(rx);
        out.append({s.geometry, image});
    }
    return out;
}

} // namespace wl
