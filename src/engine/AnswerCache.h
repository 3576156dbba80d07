#pragma once

#include <QByteArray>
#include <QHash>

#include <list>
#include <mutex>
#include <optional>
#include <utility>

namespace wl {

// The most recently used dictionary answers, by request: typing goes back and forth over the
// same prefixes, and many people look up the same common words.
// Thread: every method may be called from any thread at once.
class AnswerCache
{
public:
    explicit AnswerCache(qsizetype capacity)
        : m_capacity(capacity)
    {
    }

    // The answer stored under `key`, which becomes the most recently used.
    std::optional<QByteArray> find(const QByteArray &key);
    // Stores `answer` under `key` as the most recently used; the least recently used entry
    // goes when the cache is full.
    void insert(const QByteArray &key, const QByteArray &answer);
    qsizetype size() const;

private:
    using Entries = std::list<std::pair<QByteArray, QByteArray>>; // most recent first
    const qsizetype m_capacity;
    mutable std::mutex m_mutex;
    Entries m_entries;
    QHash<QByteArray, Entries::iterator> m_index;
};

} // namespace wl
