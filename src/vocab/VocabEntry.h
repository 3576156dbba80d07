#pragma once

#include "vocab/Fsrs.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace wl {

// One word of the notebook.
struct VocabEntry {
    QString word;         // the base form, as the dictionary spells it (or as given)
    QString form;         // the form met when it differs from the base ("running" for "run"), else ""
    QString phonetic;     // "" when none
    QString meaning;      // the dictionary's meaning when saved
    QString context;      // the sentence it came from, "" when none
    QString app;          // the application it came from (a window class), "" when unknown
    QDateTime added;      // UTC
    int lookups = 0;      // times met: looked up (while history is kept) or saved
    QDateTime due;        // UTC; a new word is due when added
    QDateTime lastReview; // UTC; invalid before the first review
    int intervalDays = 0; // the current interval, 0 before the first review
    FsrsCard card;

    // The fields of `wordlark-cli vocab list --json`: word, form, phonetic, meaning, context,
    // app, added, lookups, due, last_review (null before the first review), interval, reps,
    // lapses, stability, difficulty (null before the first review). Times are ISO 8601 UTC.
    QJsonObject toJson() const;
    // The same object appended as compact JSON text (for long lists: no JSON tree is built).
    void appendJson(QByteArray &out) const;
};

// The notebook's key for a word: its lookup form (lower case, spaces collapsed).
QString vocabKey(const QString &word);

// ISO 8601 in UTC with milliseconds dropped ("2026-12-19T17:30:00Z"); "" for an invalid time.
QString isoTime(const QDateTime &t);
// Reads ISO 8601 ("2026-12-19", "2026-12-19T09:30", "…Z", "…+08:00"); a time without a zone
// is local time. nullopt when the text is no such time.
std::optional<QDateTime> parseIsoTime(const QString &text);

} // namespace wl

namespace wl {

// Where the word stands in its sentence: the first token that starts with the form met or
// with the base form (case ignored), whole ("sketched" for "sketch"). {-1, 0} when neither
// is there.
struct TextSpan {
    qsizetype start = -1;
    qsizetype length = 0;
};
TextSpan markedSpan(const VocabEntry &entry);

} // namespace wl
