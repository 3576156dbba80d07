/*
 * Reads the mouse pointer from the X server and picks the pointer backend that suits the session.
 * Each read is one QueryPointer round trip whose device coordinates go through the current
 * ScreenMap. The map is rebuilt on every watched screen change and swapped in atomically, so a
 * reader on another thread gets either the old map or the new one, never a half-filled one. Under
 * Wayland with X available, the X pointer is handed on as a callback instead of being the whole
 * answer.
 */
#include "platform/x11/X11PointerBackend.h"

#include "platform/DesktopSession.h"
#include "platform/wayland/KWinScripting.h"
#include "platform/wayland/WaylandPointerBackend.h"
#include "platform/x11/X11QtConnection.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>

#include <cstdio>

namespace wl {

X11PointerBackend::X11PointerBackend(QObject *parent)
    : QObject(parent)
{
    // Publishes a first map before the constructor returns: the read methods dereference the
    // loaded pointer without a null check.
    refreshScreens();
    const auto watch = [this](QScreen *s) {
        connect(s, &QScreen::geometryChanged, this, &X11PointerBackend::refreshScreens);
        connect(s, &QScreen::physicalDotsPerInchChanged, this, &X11PointerBackend::refreshScreens);
        connect(s, &QScreen::logicalDotsPerInchChanged, this, &X11PointerBackend::refreshScreens);
    };
    for (QScreen *s : QGuiApplication::screens())
        watch(s);
    // A screen plugged in later has no connections yet, so it is watched first and then added to
    // the map.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen *s) {
        watch(s);
        refreshScreens();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &X11PointerBackend::refreshScreens);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &X11PointerBackend::refreshScreens);
}

void X11PointerBackend::refreshScreens()
{
    // Always a fresh map, never an edit of the stored one: a reader may still hold the old one,
    // which its shared_ptr keeps alive.
    auto map = std::make_shared<ScreenMap>();
    QList<QScreen *> screens = QGuiApplication::screens();
    if (QScreen *primary = QGuiApplication::primaryScreen()) {
        screens.removeAll(primary);
        screens.prepend(primary);
    }
    for (QScreen *s : screens)
        map->screens.append({s->geometry(), s->devicePixelRatio()});
    m_screens.store(std::move(map));
}

std::optional<QPoint> X11PointerBackend::pointerOverWindow() const
{
    xcb_connection_t *c = x11::connection();
    auto *reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, x11::rootWindow()), nullptr);
    if (!reply)
        return std::nullopt;
    // The child is the root's direct child under the pointer, and it is none over the bare root.
    const bool over = reply->same_screen && reply->child != XCB_WINDOW_NONE;
    const QPoint device(reply->root_x, reply->root_y);
    std::free(reply);
    if (!over)
        return std::nullopt;
    return m_screens.load()->toLogical(device);
}

QPoint X11PointerBackend::pointerPosition() const
{
    xcb_connection_t *c = x11::connection();
    auto *reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, x11::rootWindow()), nullptr);
    // A failed query gives (0, 0), which a caller cannot tell from a pointer in that corner.
    if (!reply)
        return {};
    const QPoint device(reply->root_x, reply->root_y);
    std::free(reply);
    return m_screens.load()->toLogical(device);
}

std::unique_ptr<PointerBackend> createPointerBackend()
{
    // Without X there is no pointer to read at all; the compositor may still tell which
    // window has the keyboard.
    if (nativeWaylandRun()) {
        if (!qEnvironmentVariableIsEmpty("SWAYSOCK"))
            return std::make_unique<WaylandPointerBackend>(nullptr, WaylandPointerBackend::Compositor::Sway);
        return std::make_unique<WaylandPointerBackend>(nullptr, WaylandPointerBackend::Compositor::Other);
    }
    if (!isWaylandSession())
        return std::make_unique<X11PointerBackend>();
    // On sway and KDE Plasma the window with the keyboard tells where the user is reading; the
    // X pointer counts only while it lies over an X window.
    std::shared_ptr<X11PointerBackend> x11 = std::make_shared<X11PointerBackend>();
    // The lambda holds its own shared_ptr, so the X11 backend lives as long as the callback does.
    auto pointer = [x11] { return x11->pointerOverWindow(); };
    if (!qEnvironmentVariableIsEmpty("SWAYSOCK"))
        return std::make_unique<WaylandPointerBackend>(pointer, WaylandPointerBackend::Compositor::Sway);
    if (kwinAvailable(QDBusConnection::sessionBus())) {
        std::fprintf(stderr, "pick window placement: at the window KWin reports active\n");
        return std::make_unique<WaylandPointerBackend>(pointer, WaylandPointerBackend::Compositor::KWin);
    }
    return std::make_unique<WaylandPointerBackend>(pointer, WaylandPointerBackend::Compositor::Other);
}

} // namespace wl
