#pragma once

#include "platform/PointerBackend.h"

#include <QMutex>

namespace wl {

// A pointer that stays where the test puts it; or, once the test says so, a backend that
// knows no reading place (as on Wayland with neither pointer nor focused window). Thread: any.
class FakePointerBackend : public PointerBackend
{
public:
    void setPosition(QPoint p)
    {
        QMutexLocker lock(&m_mutex);
        m_pos = p;
    }
    void setReadingPlaceKnown(bool known)
    {
        QMutexLocker lock(&m_mutex);
        m_known = known;
    }
    QPoint pointerPosition() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_pos;
    }
    std::optional<QPoint> readingPlace() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_known ? std::optional<QPoint>(m_pos) : std::nullopt;
    }

private:
    mutable QMutex m_mutex;
    QPoint m_pos;
    bool m_known = true;
};

} // namespace wl
