#pragma once

#include "platform/PointerBackend.h"

#include <QMutex>

namespace wl {

// A pointer that stays where the test puts it. Thread: any.
class FakePointerBackend : public PointerBackend
{
public:
    void setPosition(QPoint p)
    {
        QMutexLocker lock(&m_mutex);
        m_pos = p;
    }
    QPoint pointerPosition() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_pos;
    }

private:
    mutable QMutex m_mutex;
    QPoint m_pos;
};

} // namespace wl
