#include "assistant/Candidates.h"

#include <QJsonValue>

#include <algorithm>

namespace wl::candidates {

namespace {

// Length in UTF-16 code units of the character starting at pos (2 for a valid surrogate pair).
qsizetype charLength(const QString &text, qsizetype pos)
{
    if (pos + 1 < text.size() && text.at(pos).isHighSurrogate() && text.at(pos + 1).isLowSurrogate())
        return 2;
    return 1;
}

} // namespace

QString lower(const QString &text)
{
    return text.toLower();
}

QList<CandidateEntry> build(const QString &input, const QJsonArray &serviceCandidates)
{
    const QString typed = lower(input);
    QList<CandidateEntry> entries;
    entries.reserve(serviceCandidates.size());
    for (const QJsonValue &value : serviceCandidates) {
        const QJsonObject candidate = value.toObject();
        const QString spell = lower(candidate.value(QLatin1String("spell")).toString());
        CandidateEntry entry;
        entry.explains = candidate.value(QLatin1String("explains")).toArray();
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
        entries.append(std::move(entry));
    }
    return entries;
}

QJsonArray toJson(const QList<CandidateEntry> &entries)
{
    QJsonArray array;
    for (const CandidateEntry &entry : entries)
        array.append(entry.toJson());
    return array;
}

QList<CandidateEntry> fromJson(const QJsonArray &entries)
{
    QList<CandidateEntry> list;
    list.reserve(entries.size());
    for (const QJsonValue &value : entries)
        list.append(CandidateEntry::fromJson(value.toObject()));
    return list;
}

QString replaceAt(const QString &text, qsizetype pos, const QString &replacement)
{
    pos = std::clamp<qsizetype>(pos, 0, text.size());
    return text.left(pos) + replacement + text.mid(std::min(text.size(), pos + replacement.size()));
}

QString typedCasing(const QString &word, const QString &input)
{
    QString result = word;
    qsizetype at = 0; // position in result of the character facing input's character at i
    for (qsizetype i = 0; i < input.size();) {
        const QString typed = input.mid(i, charLength(input, i));
        i += typed.size();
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
        result.replace(at, span, typed);
        at += typed.size();
    }
    return result;
}

QString firstCandidate(const QList<CandidateEntry> &entries, int selected, bool loading, const QString &input)
{
    if (selected > -1 || loading || entries.isEmpty())
        return {};
    return typedCasing(entries.first().word(), input);
}

QString selectedCandidate(const QList<CandidateEntry> &entries, int selected, const QString &input)
{
    if (selected < 0 || selected >= entries.size())
        return {};
    return typedCasing(entries.at(selected).word(), input);
}

} // namespace wl::candidates

namespace wl {

QJsonObject CandidateEntry::toJson() const
{
    return QJsonObject{
        {QStringLiteral("suggestion"), suggestion},
        {QStringLiteral("prefix"), prefix},
        {QStringLiteral("suffix"), suffix},
        {QStringLiteral("explains"), explains},
    };
}

CandidateEntry CandidateEntry::fromJson(const QJsonObject &json)
{
    CandidateEntry entry;
    entry.suggestion = json.value(QLatin1String("suggestion")).toBool();
    entry.prefix = json.value(QLatin1String("prefix")).toString();
    entry.suffix = json.value(QLatin1String("suffix")).toString();
    entry.explains = json.value(QLatin1String("explains")).toArray();
    return entry;
}

} // namespace wl
