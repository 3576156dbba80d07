#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

#include <optional>

namespace wl {

// What the user does on the region picker, and what it makes of it: a rectangle dragged with
// the pointer, a window taken with a click, or a rectangle placed with the keyboard (arrows
// move it, Shift+arrows resize it, Enter takes it); Esc or a right click cancels.
// All coordinates are global logical points. Pure.
class RegionPicker
{
public:
    enum class Outcome { Picking, Taken, Cancelled };
    enum class Key { Left, Right, Up, Down, Enter, Escape };

    // A press and release closer than this (in points, on either axis) is a click.
    static constexpr int dragThreshold = 4;
    // The rectangle the keyboard starts with when no window is under the pointer.
    static constexpr QSize keyboardStart{240, 80};

    // `desktop`: the screens' union; `windows`: the top-level windows, topmost first.
    RegionPicker(QRect desktop, QList<QRect> windows, QPoint pointer);

    void pointerMoved(QPoint p);
    void leftPressed(QPoint p);
    void leftReleased(QPoint p);
    void rightPressed();
    // `shift` resizes instead of moving; `fast` moves or resizes by 10 points instead of 1.
    void keyPressed(Key key, bool shift = false, bool fast = false);

    Outcome outcome() const { return m_outcome; }
    // What is outlined now: the rectangle being dragged or placed, else the window under the
    // pointer. Once taken: the region taken. Empty when there is none.
    QRect highlight() const;
    // True while the highlight is a rectangle of the user's (drag or keyboard), not a window.
    bool ownRectangle() const { return m_rect.has_value(); }
    bool dragging() const { return m_dragging; }
    QRect region() const { return m_taken; }

private:
    QRect windowAt(QPoint p) const;
    void take(QRect r);

    QRect m_desktop;
    QList<QRect> m_windows;
    QPoint m_pointer;
    std::optional<QPoint> m_pressAt;
    bool m_dragging = false;
    std::optional<QRect> m_rect;
    QRect m_taken;
    Outcome m_outcome = Outcome::Picking;
};

} // namespace wl
