#include "vocab/VocabEntry.h"

#include "engine/LookupKey.h"

#include <QJsonValue>
#include <QRegularExpression>
#include <QTimeZone>

namespace wl {

QString vocabKey(const QString &word)
{
    return lookupKey(word);
}

QString isoTime(const QDateTime &t)
{
    if (!t.isValid())
        return {};
    QDateTime utc = t.toUTC();
    utc.setTime(QTime(utc.time().hour(), utc.time().minute(), utc.time().second()));
    return utc.toString(Qt::ISODate);
}

std::optional<QDateTime> parseIsoTime(const QString &text)
{
    const QString t = text.trimmed();
    // Qt's reader alone takes a few shapes that are not ISO 8601 dates at all ("1" …).
    static const QRegularExpression shape(QStringLiteral(
        "^\\d{4}-\\d{2}-\\d{2}([T ]\\d{2}:\\d{2}(:\\d{2}(\\.\\d{1,9})?)?(Z|[+-]\\d{2}(:?\\d{2})?)?)?$"));
    if (!shape.match(t).hasMatch())
        return std::nullopt;
    QDateTime parsed;
    if (t.size() == 10) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (!d.isValid())
            return std::nullopt;
        parsed = d.startOfDay();
    } else {
        parsed = QDateTime::fromString(t, Qt::ISODateWithMs);
        if (!parsed.isValid())
            parsed = QDateTime::fromString(t, Qt::ISODate);
    }
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toUTC();
}

QJsonObject VocabEntry::toJson() const
{
    const bool reviewed = card.reps > 0;
    return QJsonObject{
        {QStringLiteral("word"), word},
        {QStringLiteral("form"), form},
        {QStringLiteral("phonetic"), phonetic},
        {QStringLiteral("meaning"), meaning},
        {QStringLiteral("context"), context},
        {QStringLiteral("app"), app},
        {QStringLiteral("added"), isoTime(added)},
        {QStringLiteral("lookups"), lookups},
        {QStringLiteral("due"), isoTime(due)},
        {QStringLiteral("last_review"), reviewed ? QJsonValue(isoTime(lastReview)) : QJsonValue()},
        {QStringLiteral("interval"), intervalDays},
        {QStringLiteral("reps"), card.reps},
        {QStringLiteral("lapses"), card.lapses},
        {QStringLiteral("stability"), reviewed ? QJsonValue(card.stability) : QJsonValue()},
        {QStringLiteral("difficulty"), reviewed ? QJsonValue(card.difficulty) : QJsonValue()},
    };
}

} // namespace wl

namespace wl {

TextSpan markedSpan(const VocabEntry &entry)
{
    const QString &text = entry.context;
    auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'\'' || c == u'-' || c.isMark(); };
    for (const QString &needle : {entry.form, entry.word}) {
        if (needle.trimmed().isEmpty())
            continue;
        qsizetype from = 0;
        while (true) {
            const qsizetype at = text.indexOf(needle.trimmed(), from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            if (at == 0 || !isWordChar(text[at - 1])) {
                qsizetype end = at + needle.trimmed().size();
                while (end < text.size() && text[end].isLetter())
                    ++end;
                return {at, end - at};
            }
            from = at + 1;
        }
    }
    return {};
}

} // namespace wl
