/*
 * Builds the rows that map a prefix to its completion ids, so that broad prefixes need no scan at
 * lookup. The words must be sorted by key bytes, because visit() treats the matches of a prefix as
 * one contiguous range and recurses into it one character at a time. For each range that is large
 * enough, addRow() shortlists words, has them ordered and packs their ids with idBlob().
 */
#include "tools/dictc/PrefixIndex.h"

#include "engine/CandidateOrder.h"
#include "engine/DictionarySchema.h"

#include <algorithm>

namespace wl::dictc {
namespace {

constexpr size_t kShortlist = 64;

// A byte that is no valid lead counts as one byte, so the walk moves forward even on malformed
// UTF-8.
size_t codePointLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead >> 5) == 0x6)
        return 2;
    if ((lead >> 4) == 0xE)
        return 3;
    if ((lead >> 3) == 0x1E)
        return 4;
    return 1;
}

bool startsWith(const std::string &s, const std::string &p)
{
    return s.size() >= p.size() && s.compare(0, p.size(), p) == 0;
}

struct Builder {
    const std::vector<IndexedWord> &words;
    std::vector<std::pair<std::string, QByteArray>> rows;

    void addRow(const std::string &prefix, size_t lo, size_t hi)
    {
        std::vector<size_t> idx(hi - lo);
        for (size_t k = 0; k < idx.size(); ++k)
            idx[k] = lo + k;
        auto better = [&](size_t a, size_t b) {
            if (words[a].rank != words[b].rank)
                return words[a].rank < words[b].rank;
            return words[a].key < words[b].key;
        };
        const size_t keep = std::min(kShortlist, idx.size());
        std::partial_sort(idx.begin(), idx.begin() + keep, idx.end(), better);
        idx.resize(keep);
        // In sorted order a key equal to the prefix comes first in its range, so checking
        // words[lo] suffices. The exact match is added back even when its rank kept it off the
        // shortlist.
        if (words[lo].key == prefix && std::find(idx.begin(), idx.end(), lo) == idx.end())
            idx.push_back(lo);
        std::vector<PrefixMatch> matches;
        for (size_t i : idx) {
            const IndexedWord &w = words[i];
            const bool formOfMatch = w.base >= 0 && startsWith(words[size_t(w.base)].key, prefix);
            matches.push_back({uint32_t(i + 1), w.rank, QString::fromStdString(w.key), formOfMatch});
        }
        const auto ordered =
            orderCompletions(std::move(matches), QString::fromStdString(prefix), size_t(dictschema::kPrefixListLength));
        rows.emplace_back(prefix, idBlob(ordered));
    }

    // Words in [lo, hi) share `prefix` (depth bytes long).
    void visit(const std::string &prefix, size_t lo, size_t hi)
    {
        const size_t depth = prefix.size();
        size_t i = lo;
        // Keys that end here have no byte at depth, so they must be passed before the next
        // character is read.
        while (i < hi && words[i].key.size() == depth)
            ++i;
        while (i < hi) {
            const size_t len = codePointLength(static_cast<unsigned char>(words[i].key[depth]));
            const std::string child = words[i].key.substr(0, depth + len);
            size_t j = i + 1;
            while (j < hi && startsWith(words[j].key, child))
                ++j;
            // A longer prefix can't match more words than its parent, so a small range is dropped
            // with everything below it.
            if (j - i > size_t(dictschema::kPrefixScanLimit)) {
                addRow(child, i, j);
                visit(child, i, j);
            }
            i = j;
        }
    }
};

} // namespace

std::vector<std::pair<std::string, QByteArray>> buildPrefixRows(const std::vector<IndexedWord> &words)
{
    Builder b{words, {}};
    b.visit(std::string(), 0, words.size());
    std::sort(b.rows.begin(), b.rows.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
    return std::move(b.rows);
}

QByteArray idBlob(const std::vector<uint32_t> &ids)
{
    QByteArray blob;
    blob.reserve(qsizetype(ids.size() * 4));
    for (uint32_t id : ids) {
        // The lowest byte goes first: id 258 is stored as 02 01 00 00.
        for (int b = 0; b < 4; ++b)
            blob.append(char((id >> (8 * b)) & 0xFF));
    }
    return blob;
}

} // namespace wl::dictc
