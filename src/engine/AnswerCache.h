#pragma once

#include <QByteArray>
#include <QHash>

#include <algorithm>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace wl {

// The most recently used answers, by request: typing goes back and forth over the same
// prefixes, and many people look up the same common words. `Answer` is copied in and out:
// a value type whose copies are cheap (implicitly shared Qt containers).
// A large cache is split into shards by key, each with its own lock and its own share of the
// capacity, so that threads looking up different keys do not wait on each other; the least
// recently used entry of a shard goes first.
// Thread: every method may be called from any thread at once.
template <typename Answer = QByteArray>
class AnswerCache
{
public:
    // A cache of up to twice this many entries is one shard, with one exact order of use;
    // a larger one gets a shard for each this many, up to kMaxShards.
    static constexpr qsizetype kEntriesPerShard = 64;
    static constexpr qsizetype kMaxShards = 16;

    explicit AnswerCache(qsizetype capacity)
        : m_shardCount(std::clamp<qsizetype>(capacity / kEntriesPerShard, 1, kMaxShards))
        , m_shards(std::make_unique<Shard[]>(size_t(m_shardCount)))
    {
        const qsizetype each = std::max<qsizetype>(capacity, 0) / m_shardCount;
        const qsizetype rest = std::max<qsizetype>(capacity, 0) % m_shardCount;
        for (qsizetype i = 0; i < m_shardCount; ++i)
            m_shards[size_t(i)].capacity = each + (i < rest ? 1 : 0);
    }

    // The answer stored under `key`, which becomes the most recently used.
    std::optional<Answer> find(const QByteArray &key)
    {
        Shard &shard = shardOf(key);
        std::lock_guard lock(shard.mutex);
        const auto it = shard.index.constFind(key);
        if (it == shard.index.cend())
            return std::nullopt;
        shard.entries.splice(shard.entries.begin(), shard.entries, it.value());
        return shard.entries.front().second;
    }

    // Stores `answer` under `key` as the most recently used; the least recently used entry
    // goes when the cache is full.
    void insert(const QByteArray &key, const Answer &answer)
    {
        Shard &shard = shardOf(key);
        if (shard.capacity <= 0)
            return;
        std::lock_guard lock(shard.mutex);
        if (const auto it = shard.index.constFind(key); it != shard.index.cend()) {
            it.value()->second = answer;
            shard.entries.splice(shard.entries.begin(), shard.entries, it.value());
            return;
        }
        if (shard.entries.size() >= size_t(shard.capacity)) {
            shard.index.remove(shard.entries.back().first);
            shard.entries.pop_back();
        }
        shard.entries.emplace_front(key, answer);
        shard.index.insert(key, shard.entries.begin());
    }

    // Whether anything is ever kept (a capacity above 0).
    bool keeps() const { return m_shards[0].capacity > 0; }

    qsizetype size() const
    {
        qsizetype n = 0;
        for (qsizetype i = 0; i < m_shardCount; ++i) {
            std::lock_guard lock(m_shards[size_t(i)].mutex);
            n += qsizetype(m_shards[size_t(i)].entries.size());
        }
        return n;
    }

private:
    using Entries = std::list<std::pair<QByteArray, Answer>>; // most recent first
    struct Shard {
        qsizetype capacity = 0;
        mutable std::mutex mutex;
        Entries entries;
        QHash<QByteArray, typename Entries::iterator> index;
    };

    Shard &shardOf(const QByteArray &key)
    {
        return m_shards[m_shardCount == 1 ? 0 : size_t(qHash(key) % size_t(m_shardCount))];
    }

    const qsizetype m_shardCount;
    std::unique_ptr<Shard[]> m_shards;
};

} // namespace wl
