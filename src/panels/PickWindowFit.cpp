/*
 * Positions the pick window and refits it when its size changes. placeAt() remembers the pointer
 * and applies at once, while width and height changes queue one shared refit on the event loop.
 * Both paths end in apply(), which caps the height, chooses the position and records it; the refit
 * compares that record with the window's actual place to detect a move made elsewhere.
 */
#include "panels/PickWindowFit.h"

#include "panels/PickPlacement.h"
#include "platform/WindowPlace.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QWindow>

#include <climits>

namespace wl {

PickWindowFit::PickWindowFit(QWindow *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
{
    connect(window, &QWindow::widthChanged, this, &PickWindowFit::sizeChanged);
    connect(window, &QWindow::heightChanged, this, &PickWindowFit::sizeChanged);
}

QRect PickWindowFit::availableAreaAt(QPoint point)
{
    if (QScreen *s = QGuiApplication::screenAt(point))
        return s->availableGeometry();
    // A point between monitors (or past every edge): the nearest one.
    QScreen *nearest = nullptr;
    qint64 best = LLONG_MAX;
    for (QScreen *s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        const qint64 dx =
            point.x() < g.left() ? g.left() - point.x() : (point.x() > g.right() ? point.x() - g.right() : 0);
        const qint64 dy =
            point.y() < g.top() ? g.top() - point.y() : (point.y() > g.bottom() ? point.y() - g.bottom() : 0);
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = s;
        }
    }
    return nearest ? nearest->availableGeometry() : QRect();
}

void PickWindowFit::placeAt(QPoint pointer)
{
    if (!m_window)
        return;
    // Set before apply(), which places beside the pointer only when one is stored.
    m_pointer = pointer;
    apply(availableAreaAt(pointer));
}

void PickWindowFit::sizeChanged()
{
    // Width and height change one after the other: fit once both are in.
    if (m_refitQueued)
        return;
    m_refitQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared first, so that a resize made by apply() can queue a further refit.
            m_refitQueued = false;
            if (!m_window)
                return;
            if (m_pointer && windowPlace(m_window) != m_placedAt)
                m_pointer.reset(); // the user moved it: it stays where they put it
            apply(availableAreaAt(m_pointer ? *m_pointer : QRect(windowPlace(m_window), m_window->size()).center()));
        },
        Qt::QueuedConnection);
}

void PickWindowFit::apply(const QRect &area)
{
    QWindow *w = m_window;
    if (!area.isEmpty()) {
        if (w->maximumHeight() != area.height())
            w->setMaximumHeight(area.height());
        if (w->height() > area.height())
            w->resize(w->width(), area.height());
    }
    // Uses the capped height itself instead of relying on the resize above having taken effect.
    const QSize size(w->width(), area.isEmpty() ? w->height() : std::min(w->height(), area.height()));
    const QPoint at = m_pointer ? pick_placement::fitNearPointer(*m_pointer, size, area)
                                : pick_placement::keepOnArea(QRect(windowPlace(w), size), area);
    // Recorded even when no move follows: a stale value would look like a user's move at the next
    // refit and drop the pointer.
    m_placedAt = at;
    if (windowPlace(w) != at)
        placeWindow(w, at);
}

} // namespace wl
