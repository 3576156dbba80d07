/*
 * Finds out whether the X11 screen is composited and, if not, masks the target's window to the
 * target's rounded rectangle. Each setter stores its value and calls update() before emitting its
 * change signal; changes of the target's own position, size or window call update() too. Until the
 * target is in a window, update() does nothing, so the properties can be set in any order.
 */
#include "WindowShape.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegion>

#include <xcb/xcb.h>

#include <cstdlib>

namespace wl {

WindowShape::WindowShape(QObject *parent)
    : QObject(parent)
{
}

bool WindowShape::screenComposited()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return true;
    xcb_connection_t *c = x11->connection();
    // The compositing manager of screen 0 owns the selection _NET_WM_CM_S0.
    const char name[] = "_NET_WM_CM_S0";
    // The length leaves out the closing zero byte, and the 0 before it creates the atom if it does
    // not exist yet. A failed reply counts as composited, so nothing is cut.
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    if (!atom)
        return true;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
    const bool composited = owner && owner->owner != XCB_NONE;
    // xcb replies are malloc'ed and belong to the caller; free() also accepts the null of a failed
    // owner request.
    std::free(owner);
    std::free(atom);
    return composited;
}

void WindowShape::setTarget(QQuickItem *item)
{
    if (m_target == item)
        return;
    // Without this, the old item's moves would go on triggering update().
    if (m_target)
        disconnect(m_target, nullptr, this, nullptr);
    m_target = item;
    if (item) {
        for (auto signal :
             {&QQuickItem::xChanged, &QQuickItem::yChanged, &QQuickItem::widthChanged, &QQuickItem::heightChanged})
            connect(item, signal, this, &WindowShape::update);
        connect(item, &QQuickItem::windowChanged, this, &WindowShape::update);
    }
    update();
    Q_EMIT targetChanged();
}

void WindowShape::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    update();
    Q_EMIT radiusChanged();
}

void WindowShape::setEdgeColor(const QColor &color)
{
    if (m_edgeColor == color)
        return;
    m_edgeColor = color;
    update();
    Q_EMIT edgeColorChanged();
}

void WindowShape::update()
{
    QQuickWindow *window = m_target ? m_target->window() : nullptr;
    if (!window)
        return;
    // Asked once per window: a compositing manager that starts or stops later is not followed.
    static const bool composited = screenComposited();
    // The answer sits in a function-level static, so the first update() that finds a window
    // settles it for all instances in the process.
    const bool cut = !composited;
    if (cut != m_active) {
        m_active = cut;
        Q_EMIT activeChanged();
    }
    if (!cut)
        return;
    // Scene coordinates are the window's own, which setMask() expects.
    const QRectF rect = m_target->mapRectToScene(QRectF(0, 0, m_target->width(), m_target->height()));
    QPainterPath path;
    // A hard edge: cut a little inside the panel's soft corners so no dark pixel shows.
    path.addRoundedRect(rect, m_radius + 1, m_radius + 1);
    window->setMask(QRegion(path.toFillPolygon().toPolygon()));
    if (m_edgeColor.alpha() > 0 && window->color() != m_edgeColor)
        window->setColor(m_edgeColor);
}

} // namespace wl
