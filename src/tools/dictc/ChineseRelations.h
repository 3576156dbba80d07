#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace wl::dictc {

// A Chinese headword as the relation rules see it.
struct GlossedWord {
    QString key;              // simplified spelling
    QStringList traditionals; // other spellings of the same word
    int64_t rank = 0;         // 1 = most frequent; words unknown to the frequency list rank last
    QList<QPair<QString, QStringList>> readings; // numbered pinyin → English definitions, source order
};

// English antonyms of a lower-case English word or phrase.
using EnglishAntonyms = std::function<QStringList(const QString &)>;

// Per word, positions (in the input) of its related words and of its antonyms, best first.
struct ChineseRelationLists {
    std::vector<std::vector<uint32_t>> related;
    std::vector<std::vector<uint32_t>> antonyms;
};

// The glosses that carry a headword's main meanings: the first few glosses of each reading,
// lower case, without parenthesised notes or a leading "to"/article, one to three words each.
// Readings of proper nouns, dialect or archaic readings, and pointers to other entries
// ("variant of", "see ...", "CL:...") give none.
QStringList coreGlosses(const QList<QPair<QString, QStringList>> &readings);

// Related words: other headwords sharing a core gloss, the ones sharing more first.
// Antonyms: headwords whose core gloss is an English antonym of one of the word's core
// glosses (or the other way round), never one that shares a core gloss with the word.
// Both lists prefer words of the same kind (single character or compound), then frequent
// words, and offer only frequent enough headwords, never a grammatical character (one with
// a particle reading). The word and its other spellings never appear. Deterministic for
// the same input.
ChineseRelationLists relateChineseWords(const std::vector<GlossedWord> &words, const EnglishAntonyms &antonyms);

} // namespace wl::dictc
