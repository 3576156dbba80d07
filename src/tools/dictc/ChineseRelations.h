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
    QString key;                                 // simplified spelling
    QStringList traditionals;                    // other spellings of the same word
    int64_t rank = 0;                            // 1 = most frequent; words unknown to the frequency list rank last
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
// Antonyms: headwords with a core gloss that is an English antonym of one of the word's core
// glosses, never one sharing a core gloss with the word; the ones opposing more of the
// word's glosses, and whose own glosses' antonyms lead back to the word, first.
// Both lists then prefer words of the same kind (single character or compound), then
// frequent words. Only frequent enough headwords are offered, never a grammatical
// character (one with a particle reading), never the word or its other spellings.
// Deterministic for the same input.
ChineseRelationLists relateChineseWords(const std::vector<GlossedWord> &words, const EnglishAntonyms &antonyms);

} // namespace wl::dictc
