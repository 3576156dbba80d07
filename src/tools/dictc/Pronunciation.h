#pragma once

#include <QHash>
#include <QString>

namespace wl::dictc {

// Reads the pronouncing dictionary module (lines `"word": "PH1 ON0 ES",`) and keeps the
// first pronunciation of each word, converted to IPA.
QHash<QString, QString> readCmuPronunciations(const QString &modulePath, QString *error);

// ARPABET phones with stress digits → IPA with stress marks before each stressed syllable
// of a word of two syllables or more ("HH AH0 L OW1" → "həˈloʊ").
QString arpabetToIpa(const QString &phones);

// CC-CEDICT numbered pinyin → tone marks ("mei3 li4" → "měi lì", "lu:3" → "lǚ").
QString pinyinWithToneMarks(const QString &numbered);

} // namespace wl::dictc
