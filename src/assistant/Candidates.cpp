/*
 * Turns a lookup's candidate words into the launcher's list entries, converts those entries to and
 * from JSON, and works out the inline completion. Both build() overloads split each lower-cased
 * word against the lower-cased input in entryFor(). firstCandidate() and selectedCandidate() later
 * join the two parts again and let typedCasing() put the user's own letters back. Nothing is kept
 * between calls.
 */
#include "assistant/Candidates.h"

#include "engine/JsonText.h"

#include <QJsonValue>

#include <algorithm>

namespace wl::candidates {

namespace {

// Length in UTF-16 code units of the character starting at pos (2 for a valid surrogate pair).
qsizetype charLength(const QString &text, qsizetype pos)
{
    // An unpaired surrogate counts as one unit, so the walk in typedCasing() still moves forward
    // on malformed text.
    if (pos + 1 < text.size() && text.at(pos).isHighSurrogate() && text.at(pos + 1).isLowSurrogate())
        return 2;
    return 1;
}

} // namespace

QString lower(const QString &text)
{
    return text.toLower();
}

namespace {

// Both strings must already be lower-cased, as the prefix test is case-sensitive. Typed "hel"
// splits "hello" into "hel" and "lo"; typed "helo" is no prefix of it, so "hello" becomes a
// suggestion held whole in prefix.
CandidateEntry entryFor(const QString &typed, const QString &spell, QList<WordExplain> explains)
{
    CandidateEntry entry;
    entry.explains = std::move(explains);
    if (spell.startsWith(typed)) {
        entry.suggestion = false;
        entry.prefix = typed;
        // Cut at the lower-cased input's length, so prefix + suffix is always the whole
        // lower-cased word even where lower-casing changes a length ("İ" -> "i̇").
        entry.suffix = spell.mid(typed.size());
    } else {
        entry.suggestion = true;
        entry.prefix = spell;
    }
    return entry;
}

} // namespace

QList<CandidateEntry> build(const QString &input, const QJsonArray &serviceCandidates)
{
    const QString typed = lower(input);
    QList<CandidateEntry> entries;
    entries.reserve(serviceCandidates.size());
    for (const QJsonValue &value : serviceCandidates) {
        const QJsonObject candidate = value.toObject();
        entries.append(entryFor(typed, lower(candidate.value(QLatin1String("spell")).toString()),
                                explainsFromJson(candidate.value(QLatin1String("explains")))));
    }
    return entries;
}

QJsonArray explainsJson(const QList<WordExplain> &explains)
{
    QJsonArray out;
    for (const WordExplain &e : explains) {
        QJsonObject group{{QStringLiteral("definitions"), QJsonArray::fromStringList(e.definitions)}};
        // The key is left out, not written as "", when the group has no part of speech.
        if (!e.partOfSpeech.isEmpty())
            group.insert(QStringLiteral("part_of_speech"), e.partOfSpeech);
        out.append(group);
    }
    return out;
}

QList<CandidateEntry> build(const QString &input, const QList<AnswerCandidate> &answerCandidates)
{
    const QString typed = lower(input);
    QList<CandidateEntry> entries;
    entries.reserve(answerCandidates.size());
    for (const AnswerCandidate &c : answerCandidates)
        entries.append(entryFor(typed, lower(c.spell), c.explains));
    return entries;
}

QStringList definitions(const QList<WordExplain> &explains)
{
    QStringList out;
    for (const WordExplain &e : explains)
        out += e.definitions;
    return out;
}

// The field names are spelled out by hand here, so a change to CandidateEntry::toJson() has to be
// repeated in this function.
void appendJson(QByteArray &out, const QList<CandidateEntry> &entries)
{
    out.append('[');
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const CandidateEntry &e = entries.at(i);
        if (i)
            out.append(',');
        out.append(e.suggestion ? "{\"suggestion\":true,\"prefix\":" : "{\"suggestion\":false,\"prefix\":");
        appendJsonString(out, e.prefix);
        out.append(",\"suffix\":");
        appendJsonString(out, e.suffix);
        out.append(",\"explains\":");
        appendCandidateExplainsJson(out, e.explains);
        out.append('}');
    }
    out.append(']');
}

QJsonArray toJson(const QList<CandidateEntry> &entries)
{
    QJsonArray array;
    for (const CandidateEntry &entry : entries)
        array.append(entry.toJson());
    return array;
}

// An element that is not an object still takes its place as a default entry, so list indexes match
// those of the array.
QList<CandidateEntry> fromJson(const QJsonArray &entries)
{
    QList<CandidateEntry> list;
    list.reserve(entries.size());
    for (const QJsonValue &value : entries)
        list.append(CandidateEntry::fromJson(value.toObject()));
    return list;
}

// The replacement may run past the end and lengthen the text: "abc" with "XYZ" at 2 gives "abXYZ".
QString replaceAt(const QString &text, qsizetype pos, const QString &replacement)
{
    pos = std::clamp<qsizetype>(pos, 0, text.size());
    return text.left(pos) + replacement + text.mid(std::min(text.size(), pos + replacement.size()));
}

// Overwrites the word from the left with the typed characters, one at a time, and gives up at the
// first that does not match. "hello" with the input "HeL" becomes "HeLlo".
QString typedCasing(const QString &word, const QString &input)
{
    QString result = word;
    qsizetype at = 0; // position in result of the character facing input's character at i
    for (qsizetype i = 0; i < input.size();) {
        const QString typed = input.mid(i, charLength(input, i));
        i += typed.size();
        // The size is read afresh on each round because the replacements below can change it.
        if (at >= result.size())
            return {};
        const QString typedLower = lower(typed);
        const qsizetype ownLength = charLength(result, at);
        qsizetype span = 0;
        if (lower(result.mid(at, ownLength)) == typedLower)
            span = ownLength;
        else if (QStringView(result).mid(at).startsWith(typedLower))
            span = typedLower.size(); // the word holds the typed character's expanded lower case
        else
            return {};
        // The length can change here: a typed "İ" is one unit but replaces the two units of "i̇"
        // in the word. That is why `at` moves on by the typed size and not by span.
        result.replace(at, span, typed);
        at += typed.size();
    }
    return result;
}

QString firstCandidate(const QList<CandidateEntry> &entries, int selected, bool loading, const QString &input)
{
    // A related word in first place needs no check of its own: it does not start with the input it
    // was built for, so typedCasing() returns "" for it.
    if (selected > -1 || loading || entries.isEmpty())
        return {};
    return typedCasing(entries.first().word(), input);
}

QString selectedCandidate(const QList<CandidateEntry> &entries, int selected, const QString &input)
{
    // The upper bound also covers an index left from a longer list.
    if (selected < 0 || selected >= entries.size())
        return {};
    return typedCasing(entries.at(selected).word(), input);
}

QList<CandidateEntry> shown(const QList<CandidateEntry> &all, const QString &input)
{
    // For the input " Hello " a lone "hello" is dropped, but with a second entry beside it both
    // stay. As the list is hidden whole or not at all, an index into a shown entry is also its
    // index in `all`.
    if (all.size() == 1 && lower(all.first().word().trimmed()) == lower(input.trimmed()))
        return {};
    return all;
}

} // namespace wl::candidates

namespace wl {

QJsonObject CandidateEntry::toJson() const
{
    return QJsonObject{
        {QStringLiteral("suggestion"), suggestion},
        {QStringLiteral("prefix"), prefix},
        {QStringLiteral("suffix"), suffix},
        {QStringLiteral("explains"), candidates::explainsJson(explains)},
    };
}

CandidateEntry CandidateEntry::fromJson(const QJsonObject &json)
{
    CandidateEntry entry;
    entry.suggestion = json.value(QLatin1String("suggestion")).toBool();
    entry.prefix = json.value(QLatin1String("prefix")).toString();
    entry.suffix = json.value(QLatin1String("suffix")).toString();
    entry.explains = explainsFromJson(json.value(QLatin1String("explains")));
    return entry;
}

} // namespace wl
