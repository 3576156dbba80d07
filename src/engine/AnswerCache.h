#pragma once

#include <QByteArray>
#include <QHash>

#include <list>
#include <mutex>
#include <optional>
#include <utility>

namespace wl {

// The most recently used answers, by request: typing goes back and forth over the same
// prefixes, and many people look up the same common words. `Answer` is copied in and out:
// a value type whose copies are cheap (implicitly shared Qt containers).
// Thread: every method may be called from any thread at once.
template <typename Answer = QByteArray>
class AnswerCache
{
public:
    explicit AnswerCache(qsizetype capacity)
        : m_capacity(capacity)
    {
    }

    // The answer stored under `key`, which becomes the most recently used.
    std::optional<Answer> find(const QByteArray &key)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_index.constFind(key);
        if (it == m_index.cend())
            return std::nullopt;
        m_entries.splice(m_entries.begin(), m_entries, it.value());
        return m_entries.front().second;
    }

    // Stores `answer` under `key` as the most recently used; the least recently used entry
    // goes when the cache is full.
    void insert(const QByteArray &key, const Answer &answer)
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
            m_index.remove(m_entries.back().first);
            m_entries.pop_back();
        }
        m_entries.emplace_front(key, answer);
        m_index.insert(key, m_entries.begin());
    }

    qsizetype size() const
    {
        std::lock_guard lock(m_mutex);
        return qsizetype(m_entries.size());
    }

private:
    using Entries = std::list<std::pair<QByteArray, Answer>>; // most recent first
    const qsizetype m_capacity;
    mutable std::mutex m_mutex;
    Entries m_entries;
    QHash<QByteArray, typename Entries::iterator> m_index;
};

} // namespace wl
