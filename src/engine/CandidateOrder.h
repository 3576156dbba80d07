#pragma once

#include <QString>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace wl {

// One headword matching a typed prefix.
struct PrefixMatch {
    uint32_t id = 0;
    int64_t rank = 0; // smaller is more frequent
    QString key;
    bool formOfMatch = false; // an inflected form whose base also matches the prefix
};

// Order of completions for `prefix`: the headword equal to the prefix first, then by rank
// (key for equal ranks), except that inflected forms whose base is itself a completion go
// after all the others ("hel": help before helped). Returns at most `limit` ids.
// The compiler (precomputed lists) and the engine (short lists read at query time) share it.
inline std::vector<uint32_t> orderCompletions(std::vector<PrefixMatch> matches, const QString &prefix, size_t limit)
{
    auto tier = [&](const PrefixMatch &m) { return m.key == prefix ? 0 : (m.formOfMatch ? 2 : 1); };
    std::sort(matches.begin(), matches.end(), [&](const PrefixMatch &a, const PrefixMatch &b) {
        const int ta = tier(a), tb = tier(b);
        if (ta != tb)
            return ta < tb;
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return a.key < b.key;
    });
    std::vector<uint32_t> ids;
    for (const PrefixMatch &m : matches) {
        if (ids.size() >= limit)
            break;
        ids.push_back(m.id);
    }
    return ids;
}

} // namespace wl
