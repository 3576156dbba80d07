#pragma once

#include "core/Result.h"
#include "vocab/VocabNotebook.h"

#include <QByteArray>
#include <QList>

namespace wl {

// An Anki package (.apkg): a ZIP holding `collection.anki2` (an Anki 2.1 collection, schema
// version 11: tables col, notes, cards, revlog, graves; the col row carries the note type,
// deck and deck options as JSON) and `media` ("{}": no media files).
// One note per word, note type "Wordlark 单词" with the fields Word, Phonetic, Meaning and
// Sentence (HTML: text escaped, the word bold in its sentence), one card per note in the deck
// "Wordlark". A reviewed word's card is a review card carrying its current interval, due
// date, reps and lapses; the others are new cards. The review log goes along as revlog.
namespace anki {

// The package's bytes. `now` dates the collection and its notes.
Result<QByteArray> package(const QList<VocabEntry> &entries, const QList<ReviewLogRow> &log,
                           const QDateTime &now = QDateTime::currentDateTimeUtc());

// Escapes text for an HTML field (line breaks become <br>).
QString html(const QString &text);

} // namespace anki
} // namespace wl
