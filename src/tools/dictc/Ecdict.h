#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace wl::dictc {

// One group of Chinese definitions under a part of speech ("n.", "vt.", or "" when the
// source gives none).
struct DefinitionGroup {
    QString partOfSpeech;
    QStringList definitions;
    int weight = 0;           // definitions the source gives, before shortening
    bool specialised = false; // a field's sense ("[计]"), listed after the everyday groups
};

// One row of the English–Chinese source table, as read.
struct EcdictRow {
    QString word;
    QString phonetic;    // as written in the source
    QString translation; // lines separated by "\n"
    int bnc = 0;         // frequency ranks, 0 = unknown
    int frq = 0;
    QHash<QChar, QString> exchange; // code → value ("p" → "went", "0" → "go", "1" → "p")
};

// Reads the source CSV (header line first, RFC 4180 quoting). Rows without a word or a
// translation are skipped.
QList<EcdictRow> readEcdict(const QString &csvPath, QString *error);

// Splits one CSV line into fields. Exposed for the compiler's own checks.
QStringList splitCsvLine(QStringView line);

// A parsed translation: groups of concise definitions, and the notes that say which form
// of another word this is ("go的过去式"), taken out of the definitions.
struct ParsedTranslation {
    QList<DefinitionGroup> groups;
    QStringList formNotes;
};

ParsedTranslation parseTranslation(const QString &translation);

// The source's phonetic in IPA marks: stress and length marks, schwa made standard.
QString normalizePhonetic(const QString &phonetic);

// "过去式", "复数", ... for an exchange code; empty for codes that are not a form.
QString formLabel(QChar code);

} // namespace wl::dictc
