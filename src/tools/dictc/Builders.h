#pragma once

#include "tools/dictc/Cedict.h"
#include "tools/dictc/CompiledDictionary.h"
#include "tools/dictc/Ecdict.h"
#include "tools/dictc/WordNet.h"

#include <QHash>
#include <QList>
#include <QStringList>

namespace wl::dictc {

struct EnglishSources {
    QList<EcdictRow> rows;
    const WordNet *wordnet = nullptr;
    QHash<QString, QString> pronunciations; // lower-case word → IPA
    QList<QStringList> synonymGroups;       // groups of near-synonyms (lower case)
};

// Fills english, englishPrefixes, features and fuzzy of `out`.
void buildEnglish(EnglishSources &sources, CompiledDictionary &out);

// Fills chinese, chineseAliases, chinesePrefixes and chineseFeatures of `out`; related words
// and antonyms need `wordnet` (for the English antonyms of the glosses), else are left out.
void buildChinese(const QList<CedictRow> &rows, const QHash<QString, qint64> &frequencies, const WordNet *wordnet,
                  CompiledDictionary &out);

} // namespace wl::dictc
