#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <optional>

class QWindow;

namespace wl {

// Keeps the pick window whole on the monitor under the pointer where it was last placed:
// placeAt() puts it next to the pointer (on the pointer's other side where it does not fit)
// and caps its height at that monitor's available height; each later change of its size
// places it again from the same pointer, so a result that grows the window never runs past
// an edge. Once the user has moved the window, a change of size only keeps it on its monitor.
// Thread: UI thread. The window must outlive this object.
class PickWindowFit : public QObject
{
    Q_OBJECT
public:
    explicit PickWindowFit(QWindow *window, QObject *parent = nullptr);

    // `pointer` in logical points of the virtual desktop.
    void placeAt(QPoint pointer);

    // The available part of the monitor that holds `point` (the nearest monitor when none
    // does); empty when there is no screen at all.
    static QRect availableAreaAt(QPoint point);

private:
    void sizeChanged();
    void apply(const QRect &area);

    QPointer<QWindow> m_window;
    std::optional<QPoint> m_pointer; // where the window opened; unset once the user moved it
    QPoint m_placedAt;               // where this object last put the window
    bool m_refitQueued = false;
};

} // namespace wl
