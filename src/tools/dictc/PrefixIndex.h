#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace wl::dictc {

// A headword as the prefix index sees it. Entries are given sorted by the UTF-8 bytes of
// their key, and an entry's id is its position in that order plus one.
struct IndexedWord {
    std::string key; // UTF-8
    int64_t rank = 0;
    int base = -1; // position of the base headword, or -1
};

// Rows of a *_prefix table: every prefix (ending on a character boundary) matched by more
// than kPrefixScanLimit headwords, with its ordered completion ids as a little-endian blob.
// Returned in ascending prefix order.
std::vector<std::pair<std::string, QByteArray>> buildPrefixRows(const std::vector<IndexedWord> &words);

// Headword ids as stored in id blobs: little-endian 32-bit each.
QByteArray idBlob(const std::vector<uint32_t> &ids);

} // namespace wl::dictc
