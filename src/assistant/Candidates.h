#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "engine/LookupTypes.h"

namespace wl {

// One entry of the launcher's candidate list. The whole word is always prefix + suffix.
// A completion (suggestion false) has prefix = the typed text and suffix = the rest of the word;
// a related word (suggestion true) has the whole word in prefix and an empty suffix. prefix and
// suffix are lower-cased; explains are the service's.
struct CandidateEntry {
    bool suggestion = false;
    QString prefix;
    QString suffix;
    QList<WordExplain> explains;

    QString word() const { return prefix + suffix; }
    // {suggestion, prefix, suffix, explains}: the shape the views read from remote.candidates.
    QJsonObject toJson() const;
    // Reads that shape back; missing or mistyped fields count as false / "" / [].
    static CandidateEntry fromJson(const QJsonObject &json);

    friend bool operator==(const CandidateEntry &, const CandidateEntry &) = default;
};

// Pure helpers behind the launcher's candidate list and its inline completion. Reentrant.
//
// Lower-casing: full Unicode default case mapping, character by character, independent of the
// user's locale (QString::toLower). "É" matches "é", "Ä" matches "ä", Han characters are left
// as they are, and a typed "I" matches "i" whatever the system language is. The mapping is
// context-free on purpose: a typed prefix is a fragment of a word, so it must lower-case the
// same way as the start of the word it is compared with (a final-sigma rule would turn a
// typed trailing "Σ" into "ς" and break the prefix test against the whole word's "σ").
namespace candidates {

QString lower(const QString &text);

// The candidate list for the typed text and the service's `candidates` array, in the service's
// order and length. Entries that are not objects, or have no string `spell`, count as an
// empty spell; a non-array `explains` counts as empty.
QList<CandidateEntry> build(const QString &input, const QJsonArray &serviceCandidates);
// The same for an answer's candidates; `explains` become [{"definitions": […]}] (with
// "part_of_speech" where the service named one).
QList<CandidateEntry> build(const QString &input, const QList<AnswerCandidate> &answerCandidates);
// The explains of a candidate in the shape the views read ([{"definitions": […]}]).
QJsonArray explainsJson(const QList<WordExplain> &explains);
// Every definition of every group, in order.
QStringList definitions(const QList<WordExplain> &explains);

// The entries as a JSON array of toJson() objects, written directly (the log line).
void appendJson(QByteArray &out, const QList<CandidateEntry> &entries);

QJsonArray toJson(const QList<CandidateEntry> &entries);
QList<CandidateEntry> fromJson(const QJsonArray &entries);

// text before pos, then replacement, then the text after pos + replacement.size().
// pos is clamped to 0..text.size().
QString replaceAt(const QString &text, qsizetype pos, const QString &replacement);

// The word with its first input.size() characters taken from input, where each is equal to the
// word's ignoring case; "" when the word is shorter than input or differs from it anywhere in
// the typed part. Walks by code point, so a surrogate pair counts as one character.
QString typedCasing(const QString &word, const QString &input);

// The completion offered behind the typed text: "" while loading or while an entry is
// highlighted (selected > -1) or when the list is empty; else the first entry's whole word in
// the typed casing.
QString firstCandidate(const QList<CandidateEntry> &entries, int selected, bool loading, const QString &input);

// The highlighted entry's whole word in the typed casing; "" when selected is out of range.
QString selectedCandidate(const QList<CandidateEntry> &entries, int selected, const QString &input);

// The list as the launcher shows it: `all`, except that a list of exactly one entry whose whole
// word equals the typed text (both trimmed, ignoring case) is empty, as it would only repeat
// the input.
QList<CandidateEntry> shown(const QList<CandidateEntry> &all, const QString &input);

} // namespace candidates
} // namespace wl
