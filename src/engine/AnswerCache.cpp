/*
 * Keeps answers in a list ordered by last use, with a hash from key to list node, both guarded by
 * one mutex. A hit or an overwrite moves its node to the front, and a full cache drops the back.
 */
#include "engine/AnswerCache.h"

namespace wl {

std::optional<QByteArray> AnswerCache::find(const QByteArray &key)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_index.constFind(key);
    if (it == m_index.cend())
        return std::nullopt;
    // Splicing relinks the node without copying it, so the iterators held in the index stay valid.
    m_entries.splice(m_entries.begin(), m_entries, it.value());
    return m_entries.front().second;
}

void AnswerCache::insert(const QByteArray &key, const QByteArray &answer)
{
    if (m_capacity <= 0)
        return;
    std::lock_guard lock(m_mutex);
    if (const auto it = m_index.constFind(key); it != m_index.cend()) {
        it.value()->second = answer;
        m_entries.splice(m_entries.begin(), m_entries, it.value());
        return;
    }
    if (m_entries.size() >= size_t(m_capacity)) {
        // The index entry goes first, because its key is read from the node about to be destroyed.
        m_index.remove(m_entries.back().first);
        m_entries.pop_back();
    }
    m_entries.emplace_front(key, answer);
    m_index.insert(key, m_entries.begin());
}

qsizetype AnswerCache::size() const
{
    std::lock_guard lock(m_mutex);
    return qsizetype(m_entries.size());
}

} // namespace wl
