/*
 * Guards the recorded calls and the failure text with one mutex; typed() returns a copy, so
 * callers can read it after the lock is released.
 */
#include "platform/fake/FakeKeyTyper.h"

namespace wl {

Result<void> FakeKeyTyper::typeClusters(const QStringList &clusters)
{
    std::lock_guard l(m_mutex);
    if (m_failure)
        return fail(*m_failure);
    m_typed << clusters;
    return {};
}

QList<QStringList> FakeKeyTyper::typed() const
{
    std::lock_guard l(m_mutex);
    return m_typed;
}

void FakeKeyTyper::setFailure(std::optional<QString> message)
{
    std::lock_guard l(m_mutex);
    m_failure = std::move(message);
}

} // namespace wl
