#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace wl::dictc {

// One reading of a Chinese–English entry.
struct CedictRow {
    QString traditional;
    QString simplified;
    QString pinyin;          // numbered, as in the source ("mei3 li4")
    QStringList definitions; // English glosses
};

// A gloss as a reader wants it: the source's cross-references "繁|简[pin1 yin1]" and
// "简[pin1 yin1]" become the simplified word alone.
QString cleanGloss(const QString &gloss);

// Reads the dictionary module of the Chinese–English package (`export default {"all": [...]}`:
// each row [traditional, simplified, pinyin, glosses (string or array), ...]).
QList<CedictRow> readCedict(const QString &modulePath, QString *error);

// Word frequencies of the segmenter dictionary (lines "word freq tag").
QHash<QString, qint64> readWordFrequencies(const QString &path, QString *error);

} // namespace wl::dictc
