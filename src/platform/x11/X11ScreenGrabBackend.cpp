/*
 * Captures every screen as an image, together with the rectangles of the visible top-level windows
 * in logical coordinates. The screens are grabbed one by one while a ScreenMap is filled from the
 * same list, and that map then converts the window geometry the X server reports in device pixels.
 * The result is all or nothing for pictures: one missing image fails the whole grab. Windows that
 * cannot be read are just left out.
 */
#include "platform/x11/X11ScreenGrabBackend.h"

#include "platform/DesktopSession.h"
#include "platform/ScreenMap.h"
#include "platform/wayland/WaylandScreenGrabBackend.h"
#include "platform/x11/X11QtConnection.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdlib>

namespace wl {

namespace {

// Returns the rectangles topmost first, so the first one that contains a point belongs to the
// frontmost listed window there.
QList<QRect> topLevelWindows(const ScreenMap &map)
{
    QList<QRect> out;
    xcb_connection_t *c = x11::connection();
    auto *tree = xcb_query_tree_reply(c, xcb_query_tree(c, x11::rootWindow()), nullptr);
    if (!tree)
        return out;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    const int n = xcb_query_tree_children_length(tree);
    // Ask for everything at once, then read the answers: one round trip, not two per window.
    QList<xcb_get_window_attributes_cookie_t> attrs;
    QList<xcb_get_geometry_cookie_t> geos;
    for (int i = 0; i < n; ++i) {
        attrs.append(xcb_get_window_attributes(c, children[i]));
        geos.append(xcb_get_geometry(c, children[i]));
    }
    // The index ties a child to its two cookies, so all three lists must keep the same order. With
    // 3 children the answers are read as 2, 1, 0.
    for (int i = n - 1; i >= 0; --i) { // the tree lists bottom to top
        auto *a = xcb_get_window_attributes_reply(c, attrs[i], nullptr);
        auto *g = xcb_get_geometry_reply(c, geos[i], nullptr);
        // A window closed since the tree was read has null replies. Input-only windows are skipped
        // because they draw nothing.
        if (a && g && a->map_state == XCB_MAP_STATE_VIEWABLE && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT
            && g->width > 1 && g->height > 1) {
            // X gives the outer corner but a size without the border, hence twice the border. At x
            // 100, width 200 and border 2 the far edge is 304; QRect takes inclusive corners, so
            // with an unscaled map the right side is 303.
            const int b = g->border_width;
            const QPoint tl = map.toLogical(QPoint(g->x, g->y));
            const QPoint br = map.toLogical(QPoint(g->x + g->width + 2 * b, g->y + g->height + 2 * b));
            out.append(QRect(tl, br - QPoint(1, 1)));
        }
        std::free(a);
        std::free(g);
    }
    std::free(tree);
    return out;
}

class X11ScreenGrabBackend : public ScreenGrabBackend
{
public:
    // `done` is called before this returns, on both paths.
    void grab(Done done) override
    {
        // Through Xwayland the X server's picture holds its own windows only.
        if (isWaylandSession()) {
            done(std::unexpected(ScreenGrabFailure{ScreenGrabFailure::NeedsX11,
                                                   QStringLiteral("capturing the screen needs an X11 session")}));
            return;
        }
        done(grabX11Screens());
    }
};

} // namespace

QList<QRect> x11TopLevelWindows()
{
    ScreenMap map;
    for (QScreen *s : QGuiApplication::screens())
        map.screens.append({s->geometry(), s->devicePixelRatio()});
    return topLevelWindows(map);
}

ScreenGrabBackend::Grabbed grabX11Screens()
{
    ScreenGrab out;
    ScreenMap map;
    QList<QScreen *> screens = QGuiApplication::screens();
    if (QScreen *primary = QGuiApplication::primaryScreen()) {
        screens.removeAll(primary);
        screens.prepend(primary);
    }
    for (QScreen *s : screens) {
        // The root window's part under this screen.
        QImage image = s->grabWindow(0).toImage();
        if (image.isNull())
            return std::unexpected(
                ScreenGrabFailure{ScreenGrabFailure::Failed, QStringLiteral("the X server gave no screen picture")});
        // Makes the image's logical size match the screen geometry: 2880 pixels at ratio 2 count
        // as 1440.
        image.setDevicePixelRatio(s->devicePixelRatio());
        out.screens.append({s->geometry(), image});
        map.screens.append({s->geometry(), s->devicePixelRatio()});
    }
    if (out.screens.isEmpty())
        return std::unexpected(ScreenGrabFailure{ScreenGrabFailure::Failed, QStringLiteral("no screen")});
    // Must follow the loop, since a window can lie on any screen and needs the full map.
    out.windows = topLevelWindows(map);
    return out;
}

// A Wayland session is captured the Wayland way: the X server (Xwayland) sees only its own
// windows.
std::unique_ptr<ScreenGrabBackend> createScreenGrabBackend()
{
    if (isWaylandSession())
        return createWaylandScreenGrabBackend();
    return std::make_unique<X11ScreenGrabBackend>();
}

} // namespace wl
