#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace wl::dictc {

// Everything the database will hold, in insertion order (ids are positions plus one).
struct CompiledWord {
    std::string key; // UTF-8 lookup key
    int64_t rank = 0;
    int base = -1;   // English only: position of the base headword
    QString spell;   // English only: the headword as written, when it differs from key
    QByteArray data; // packed entry
};

struct CompiledFeature {
    uint32_t wordId = 0;
    int kind = 0;
    QByteArray data;
};

struct CompiledDictionary {
    std::vector<CompiledWord> english;
    std::vector<std::pair<std::string, QByteArray>> englishPrefixes;
    std::vector<CompiledFeature> features;               // sorted by (wordId, kind)
    std::vector<std::pair<std::string, uint32_t>> fuzzy; // sorted
    std::vector<CompiledWord> chinese;
    std::vector<std::pair<std::string, uint32_t>> chineseAliases; // sorted
    std::vector<std::pair<std::string, QByteArray>> chinesePrefixes;
    std::vector<CompiledFeature> chineseFeatures; // sorted by (wordId, kind)
    struct Pinyin {
        std::string key;
        int64_t rank = 0;
        uint32_t wordId = 0;
        auto operator<=>(const Pinyin &) const = default;
    };
    std::vector<Pinyin> chinesePinyin; // sorted
    std::vector<std::pair<QString, QString>> meta;
};

// Writes `dict` to a new SQLite file at `path` (replacing it). Deterministic: the same
// dictionary gives the same bytes.
bool writeDictionary(const CompiledDictionary &dict, const QString &path, QString *error);

} // namespace wl::dictc
