#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace wl {

// One sense group of a word: a part of speech (may be empty) and its definitions.
struct WordExplain {
    QString partOfSpeech;
    QStringList definitions;
    friend bool operator==(const WordExplain &, const WordExplain &) = default;
};

// One example sentence in the language of the query, with its translation.
struct WordExample {
    QString source;
    QString translation;
    friend bool operator==(const WordExample &, const WordExample &) = default;
};

// The lookup service's answer, read once when it arrives. Every field of the service's
// object is optional and of unchecked type: a missing or mistyped field counts as absent or
// empty, an element of the wrong type in an array is skipped (a mistyped definition or
// string field reads as ""), and reading never fails.
//
// `json` keeps the object as received (the stores' `remote`, the console log and
// `wordlark-cli lookup --json` show it); the typed fields are what the stores and their list
// models read.
struct LookupResult {
    QJsonObject json;

    bool hasWord = false;        // `word` is an object
    QStringList phonetics;       // word.phonetics[].phonetic, in order
    QList<WordExplain> explains; // word.explains[]
    QStringList translations;    // translations[].translation, in order
    QList<WordExample> examples; // examples[]

    LookupResult() = default;
    // Reads `object` (the one parse of an answer).
    explicit LookupResult(QJsonObject object);

    // The service's `candidates` array as received: objects with `spell` and `explains`.
    // The launcher builds its candidate list from it (candidates::build).
    QJsonArray candidates() const { return json.value(QLatin1String("candidates")).toArray(); }
    // The pieces of `translations` joined with nothing between them.
    QString translation() const { return translations.join(QString()); }
    // The first phonetic, or "".
    QString phonetic() const { return phonetics.value(0); }
};

} // namespace wl
