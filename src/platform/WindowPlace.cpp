/*
 * Stores and reads a window's place through the same nativeWaylandRun() switch, so both functions
 * agree on where it is kept.
 */
#include "platform/WindowPlace.h"

#include "platform/DesktopSession.h"

#include <QVariant>
#include <QWindow>

namespace wl {

void placeWindow(QWindow *window, QPoint topLeft)
{
    if (!window)
        return;
    if (nativeWaylandRun()) {
        // An unset property also converts to (0, 0); without the validity test a first request for
        // that place would not be stored.
        if (window->property(kWindowPlaceProperty).toPoint() != topLeft
            || !window->property(kWindowPlaceProperty).isValid())
            window->setProperty(kWindowPlaceProperty, topLeft);
        return;
    }
    window->setPosition(topLeft);
}

QPoint windowPlace(const QWindow *window)
{
    if (!window)
        return {};
    if (nativeWaylandRun()) {
        const QVariant place = window->property(kWindowPlaceProperty);
        if (place.isValid())
            return place.toPoint();
    }
    return window->position();
}

} // namespace wl
