#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace wl {

// Compact stored form of a dictionary entry, expanded into the word entry of an answer by
// splitting only (no parsing). Layout, UTF-8:
//   phonetic RS phonetic ... GS group RS group ...
//   group = part-of-speech US definition US definition ...
// A group whose part of speech is SOH holds the notes that say which form of another word
// this headword is ("go的过去式"); it is shown with an empty part of speech.
// RS = 0x1e, US = 0x1f, GS = 0x1d, SOH = 0x01; stored texts never contain control characters.
namespace packed {
inline constexpr char kGroupSep = '\x1d';
inline constexpr char kRecordSep = '\x1e';
inline constexpr char kUnitSep = '\x1f';
inline constexpr char kNoteMark = '\x01';
} // namespace packed

struct EntryGroup {
    QString partOfSpeech;
    QStringList definitions;
    bool note = false;
};

struct EntryData {
    QStringList phonetics;
    QList<EntryGroup> groups;
};

// Compiler side. Control characters in the texts become spaces.
QByteArray packEntry(const EntryData &entry);
// A list of records (RS-separated), each a list of units (US-separated).
QByteArray packRecords(const QList<QStringList> &records);

struct AnswerWord;

// Engine side: the word entry of an answer for a packed entry; `extraNote`, when not empty,
// comes first as a group of its own, and `withPhonetics` false leaves the phonetics empty.
AnswerWord unpackWord(QByteArrayView packedEntry, QByteArrayView extraNote = {}, bool withPhonetics = true);
// The first `count` definitions, notes first unless `skipNotes`.
QList<QByteArrayView> firstDefinitions(QByteArrayView packedEntry, int count, bool skipNotes = false);
// The records and units of a packRecords() value.
QList<QList<QByteArrayView>> unpackRecords(QByteArrayView packedRecords);

// Appends trusted UTF-8 text as a JSON string literal.
void appendJsonUtf8(QByteArray &out, QByteArrayView utf8);

} // namespace wl
