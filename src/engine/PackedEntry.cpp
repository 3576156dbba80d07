/*
 * Turns dictionary entries and lists of records into flat byte strings divided by control bytes,
 * and reads them back by splitting alone. Packing first replaces every byte below 0x20 in the
 * texts with a space, so a separator found while reading is always a real one and nothing needs
 * escaping. The functions that return QByteArrayView lists point into the caller's bytes, which
 * must outlive them, while unpackWord copies into QStrings.
 */
#include "engine/PackedEntry.h"

#include "engine/LookupTypes.h"

namespace wl {
namespace {

// Working on encoded bytes is enough: in UTF-8 every byte of a multi-byte character is 0x80 or
// above. The cast matters where char is signed, since those bytes would otherwise compare as
// negative and be blanked.
QByteArray clean(const QString &text)
{
    QByteArray b = text.toUtf8();
    for (char &c : b) {
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    }
    return b;
}

// Always returns at least one piece: the loop runs one step past the end to close the last one, so
// empty text gives one empty view. unpackWord relies on this when it takes units.first().
QList<QByteArrayView> split(QByteArrayView text, char sep)
{
    QList<QByteArrayView> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == sep) {
            out.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

struct Parts {
    QList<QByteArrayView> phonetics;
    QList<QByteArrayView> groups;
};

Parts parts(QByteArrayView entry)
{
    const qsizetype gs = entry.indexOf(packed::kGroupSep);
    Parts p;
    const QByteArrayView phon = gs < 0 ? entry : entry.first(gs);
    // Split would turn an empty side into one empty phonetic or group, so both sides are tested
    // first and stay empty lists.
    if (!phon.isEmpty())
        p.phonetics = split(phon, packed::kRecordSep);
    if (gs >= 0 && gs + 1 < entry.size())
        p.groups = split(entry.sliced(gs + 1), packed::kRecordSep);
    return p;
}

} // namespace

QByteArray packEntry(const EntryData &entry)
{
    QByteArray out;
    for (qsizetype i = 0; i < entry.phonetics.size(); ++i) {
        if (i)
            out.append(packed::kRecordSep);
        out.append(clean(entry.phonetics[i]));
    }
    // Written even with no phonetics or no groups, because a reader takes an entry without it as
    // phonetics only. Phonetics a, b and one group "n." defined as x pack to: a RS b GS n. US x.
    out.append(packed::kGroupSep);
    for (qsizetype g = 0; g < entry.groups.size(); ++g) {
        if (g)
            out.append(packed::kRecordSep);
        const EntryGroup &group = entry.groups[g];
        // The mark bypasses clean(), which would make it a space; a note's own partOfSpeech is not
        // stored.
        if (group.note)
            out.append(packed::kNoteMark);
        else
            out.append(clean(group.partOfSpeech));
        for (const QString &d : group.definitions) {
            out.append(packed::kUnitSep);
            out.append(clean(d));
        }
    }
    return out;
}

QByteArray packRecords(const QList<QStringList> &records)
{
    QByteArray out;
    for (qsizetype r = 0; r < records.size(); ++r) {
        if (r)
            out.append(packed::kRecordSep);
        for (qsizetype u = 0; u < records[r].size(); ++u) {
            if (u)
                out.append(packed::kUnitSep);
            out.append(clean(records[r][u]));
        }
    }
    return out;
}

void appendJsonUtf8(QByteArray &out, QByteArrayView utf8)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.append('"');
    for (char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.append('\\');
            out.append(c);
        } else if (u < 0x20) {
            out.append("\\u00");
            out.append(hex[u >> 4]);
            out.append(hex[u & 0xF]);
        } else {
            out.append(c);
        }
    }
    out.append('"');
}

AnswerWord unpackWord(QByteArrayView entry, QByteArrayView extraNote, bool withPhonetics)
{
    const Parts p = parts(entry);
    AnswerWord word;
    for (qsizetype i = 0; withPhonetics && i < p.phonetics.size(); ++i)
        word.phonetics.append(QString::fromUtf8(p.phonetics[i]));
    word.explains.reserve(p.groups.size() + (extraNote.isEmpty() ? 0 : 1));
    if (!extraNote.isEmpty())
        word.explains.append({QString(), {QString::fromUtf8(extraNote)}});
    for (QByteArrayView group : p.groups) {
        const QList<QByteArrayView> units = split(group, packed::kUnitSep);
        const QByteArrayView pos = units.first();
        WordExplain explain;
        // The mark is compared here and dropped, so a note looks like any group without a part of
        // speech.
        if (pos != QByteArrayView("\x01"))
            explain.partOfSpeech = QString::fromUtf8(pos);
        explain.definitions.reserve(units.size() - 1);
        for (qsizetype d = 1; d < units.size(); ++d)
            explain.definitions.append(QString::fromUtf8(units[d]));
        word.explains.append(std::move(explain));
    }
    return word;
}

QList<QByteArrayView> firstDefinitions(QByteArrayView entry, int count, bool skipNotes)
{
    // Read in place, group by group, up to the definitions wanted: lists of words ask this of
    // every entry they show.
    QList<QByteArrayView> out;
    const qsizetype gs = entry.indexOf(packed::kGroupSep);
    if (gs < 0 || count <= 0)
        return out;
    out.reserve(count);
    const qsizetype size = entry.size();
    for (qsizetype at = gs + 1; at < size && out.size() < count;) {
        qsizetype end = entry.indexOf(packed::kRecordSep, at);
        if (end < 0)
            end = size;
        const QByteArrayView group = entry.sliced(at, end - at);
        // Moves on before the note test below, so that its continue cannot loop on the same group.
        at = end + 1;
        qsizetype unit = group.indexOf(packed::kUnitSep);
        if (skipNotes && (unit < 0 ? group : group.first(unit)) == QByteArrayView("\x01"))
            continue;
        // Parts of speech may share a definition ("n. 喂", "interj. 喂"): a short list names
        // it once.
        while (unit >= 0 && out.size() < count) {
            const qsizetype next = group.indexOf(packed::kUnitSep, unit + 1);
            // With "n." US "ab" US "c", unit is 2 and next is 5, so the length is 5 - 2 - 1 = 2,
            // giving "ab".
            const QByteArrayView definition = group.sliced(unit + 1, (next < 0 ? group.size() : next) - unit - 1);
            // A repeat does not count towards `count`, so the search goes on into later groups to
            // fill the list.
            if (!out.contains(definition))
                out.append(definition);
            unit = next;
        }
    }
    return out;
}

QList<QList<QByteArrayView>> unpackRecords(QByteArrayView records)
{
    QList<QList<QByteArrayView>> out;
    // Without this, split would report one record holding one empty unit.
    if (records.isEmpty())
        return out;
    for (QByteArrayView r : split(records, packed::kRecordSep))
        out.append(split(r, packed::kUnitSep));
    return out;
}

} // namespace wl
