/*
 * Turns pointer and key steps into one region, or a cancel. It starts as Picking and moves once to
 * Taken or Cancelled; from then on the input methods return without effect. Pointer drags and
 * arrow keys write the same rectangle, which highlight() prefers to the window under the pointer,
 * and take() clips whatever was chosen to the desktop.
 */
#include "screentext/RegionPicker.h"

#include <algorithm>
#include <cstdlib>

namespace wl {

RegionPicker::RegionPicker(QRect desktop, QList<QRect> windows, QPoint pointer)
    : m_desktop(desktop)
    , m_windows(std::move(windows))
    , m_pointer(pointer)
{
}

QRect RegionPicker::windowAt(QPoint p) const
{
    for (const QRect &w : m_windows)
        if (w.contains(p))
            return w.intersected(m_desktop);
    return {};
}

QRect RegionPicker::highlight() const
{
    if (m_outcome == Outcome::Taken)
        return m_taken;
    if (m_outcome == Outcome::Cancelled)
        return {};
    if (m_rect)
        return *m_rect;
    return windowAt(m_pointer);
}

void RegionPicker::take(QRect r)
{
    m_taken = r.intersected(m_desktop);
    // A region with nothing left on the desktop ends the pick as cancelled.
    m_outcome = m_taken.isEmpty() ? Outcome::Cancelled : Outcome::Taken;
}

void RegionPicker::pointerMoved(QPoint p)
{
    if (m_outcome != Outcome::Picking)
        return;
    m_pointer = p;
    if (!m_pressAt)
        return;
    const QPoint d = p - *m_pressAt;
    // From a press at (10,10), (13,13) is still a click and (14,10) starts a drag. Once started, a
    // drag stays one even if the pointer comes back.
    if (!m_dragging && std::abs(d.x()) < dragThreshold && std::abs(d.y()) < dragThreshold)
        return;
    m_dragging = true;
    // Both corners' pixels are inside: a drag from (10,10) to (12,12) takes 3 by 3.
    const QPoint a = *m_pressAt;
    m_rect = QRect(QPoint(std::min(a.x(), p.x()), std::min(a.y(), p.y())),
                   QPoint(std::max(a.x(), p.x()), std::max(a.y(), p.y())))
                 .intersected(m_desktop);
}

void RegionPicker::leftPressed(QPoint p)
{
    if (m_outcome != Outcome::Picking)
        return;
    m_pointer = p;
    m_pressAt = p;
    m_dragging = false;
}

void RegionPicker::leftReleased(QPoint p)
{
    if (m_outcome != Outcome::Picking || !m_pressAt)
        return;
    // The release point counts as a last move: it can start the drag and sets its final corner.
    // m_dragging becomes true only together with m_rect, so the rectangle exists below.
    pointerMoved(p);
    m_pressAt.reset();
    if (m_dragging) {
        m_dragging = false;
        take(*m_rect);
        return;
    }
    // A click: the window under it, else nothing (the desktop itself is not a region).
    const QRect w = windowAt(p);
    if (!w.isEmpty())
        take(w);
}

void RegionPicker::rightPressed()
{
    if (m_outcome == Outcome::Picking)
        m_outcome = Outcome::Cancelled;
}

void RegionPicker::keyPressed(Key key, bool shift, bool fast)
{
    if (m_outcome != Outcome::Picking)
        return;
    if (key == Key::Escape) {
        m_outcome = Outcome::Cancelled;
        return;
    }
    if (key == Key::Enter) {
        // Takes whatever is outlined, a window included; with nothing outlined the pick goes on.
        const QRect r = highlight();
        if (!r.isEmpty())
            take(r);
        return;
    }
    if (m_dragging)
        return;
    if (!m_rect) {
        QRect start = windowAt(m_pointer);
        if (start.isEmpty()) {
            // Around the pointer, whole on the desktop.
            start = QRect(m_pointer - QPoint(keyboardStart.width() / 2, keyboardStart.height() / 2), keyboardStart);
            // With a desktop 1920 wide from 0 and the pointer at x 1900, left is 1780 and is
            // clamped to 1919 - 240 + 1 = 1680. On a desktop narrower than the rectangle, the
            // inner max keeps the upper bound from falling below the lower one, which std::clamp
            // forbids.
            start.moveLeft(std::clamp(start.left(), m_desktop.left(),
                                      std::max(m_desktop.left(), m_desktop.right() - start.width() + 1)));
            start.moveTop(std::clamp(start.top(), m_desktop.top(),
                                     std::max(m_desktop.top(), m_desktop.bottom() - start.height() + 1)));
        }
        m_rect = start.intersected(m_desktop);
        return; // the first key shows where the rectangle starts
    }
    const int step = fast ? 10 : 1;
    QRect r = *m_rect;
    const int dx = key == Key::Left ? -step : key == Key::Right ? step : 0;
    const int dy = key == Key::Up ? -step : key == Key::Down ? step : 0;
    if (shift) {
        // The top-left corner stays put; a width of 5 reduced by 10 stops at 1.
        r.setWidth(std::max(1, r.width() + dx));
        r.setHeight(std::max(1, r.height() + dy));
        r = r.intersected(m_desktop);
    } else {
        r.translate(dx, dy);
        // Stays whole on the desktop.
        r.moveLeft(
            std::clamp(r.left(), m_desktop.left(), std::max(m_desktop.left(), m_desktop.right() - r.width() + 1)));
        r.moveTop(std::clamp(r.top(), m_desktop.top(), std::max(m_desktop.top(), m_desktop.bottom() - r.height() + 1)));
    }
    if (!r.isEmpty())
        m_rect = r;
}

} // namespace wl
