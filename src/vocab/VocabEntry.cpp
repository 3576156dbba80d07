/*
 * Turns a notebook entry into JSON, times into ISO 8601 text and back, and finds an entry's word
 * in its sentence. toJson and appendJson walk through the fields separately, so a field added or
 * renamed in one must be changed in the other as well. Both take their times from isoTime and let
 * card.reps decide whether the review fields hold values or null.
 */
#include "vocab/VocabEntry.h"

#include "engine/JsonText.h"
#include "engine/LookupKey.h"

#include <QJsonValue>
#include <QLocale>

#include <QRegularExpression>
#include <QTimeZone>
#include <cstdio>

namespace wl {

QString vocabKey(const QString &word)
{
    return lookupKey(word);
}

QString isoTime(const QDateTime &t)
{
    if (!t.isValid())
        return {};
    // From the count of milliseconds: no time zone lookups (lists format thousands of these).
    const qint64 ms = t.toMSecsSinceEpoch();
    // Plain division rounds towards zero, which would put times before 1970 too late, so negative
    // counts are rounded down by hand: -1 ms gives second -1, then day -1 with a rest of 86399,
    // which prints as 1969-12-31T23:59:59Z.
    const qint64 secs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    qint64 days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    const qint64 rest = secs - days * 86400;
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    days += 719468;
    // The shift makes day 0 the first of March of year 0, so a leap day comes last in its year;
    // 146097 days are one 400-year cycle. 1970-01-01 is day 719468 here: era 4, doe 135080, yoe
    // 369, doy 306.
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 doe = days - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Counts months from March as 0. For doy 306 this is 10, which gives day 1 and month 1.
    const qint64 mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year before, hence the extra one: 369 + 4 *
    // 400 + 1 = 1970.
    const qint64 year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%04lld-%02d-%02dT%02d:%02d:%02dZ", static_cast<long long>(year),
                                month, day, int(rest / 3600), int(rest / 60 % 60), int(rest % 60));
    return QString::fromLatin1(buf, n);
}

std::optional<QDateTime> parseIsoTime(const QString &text)
{
    const QString t = text.trimmed();
    // Qt's reader alone takes a few shapes that are not ISO 8601 dates at all ("1" …).
    static const QRegularExpression shape(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}([T ]\\d{2}:\\d{2}(:\\d{2}(\\.\\d{1,9})?)?(Z|[+-]\\d{2}(:?\\d{2})?)?)?$"));
    if (!shape.match(t).hasMatch())
        return std::nullopt;
    QDateTime parsed;
    // Of the accepted shapes only the bare date has ten characters. The pattern checks digits, not
    // the calendar, so 2026-13-40 gets this far and is turned down by isValid().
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
    // A default QJsonValue is JSON null, so a reader can tell a word not yet reviewed from one
    // with real numbers.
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

void VocabEntry::appendJson(QByteArray &out) const
{
    const bool reviewed = card.reps > 0;
    // Names are written unescaped, so they must be plain literals without quotes or backslashes;
    // values go through appendJsonString.
    auto key = [&out](const char *name) { out.append('"').append(name).append("\":"); };
    auto text = [&](const char *name, const QString &value, bool first = false) {
        if (!first)
            out.append(',');
        key(name);
        appendJsonString(out, value);
    };
    auto number = [&](const char *name, double value) {
        out.append(',');
        key(name);
        // The shortest form writes just enough digits to read back as the same double.
        out.append(QByteArray::number(value, 'g', QLocale::FloatingPointShortest));
    };
    auto integer = [&](const char *name, qint64 value) {
        out.append(',');
        key(name);
        out.append(QByteArray::number(value));
    };
    auto null = [&](const char *name) {
        out.append(',');
        key(name);
        out.append("null");
    };
    out.append('{');
    text("word", word, true);
    text("form", form);
    text("phonetic", phonetic);
    text("meaning", meaning);
    text("context", context);
    text("app", app);
    text("added", isoTime(added));
    integer("lookups", lookups);
    text("due", isoTime(due));
    if (reviewed)
        text("last_review", isoTime(lastReview));
    else
        null("last_review");
    integer("interval", intervalDays);
    integer("reps", card.reps);
    integer("lapses", card.lapses);
    if (reviewed) {
        number("stability", card.stability);
        number("difficulty", card.difficulty);
    } else {
        null("stability");
        null("difficulty");
    }
    out.append('}');
}

} // namespace wl

namespace wl {

TextSpan markedSpan(const VocabEntry &entry)
{
    const QString &text = entry.context;
    auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'\'' || c == u'-' || c.isMark(); };
    // The form is searched through the whole sentence before the base form, so it wins even where
    // the base form stands earlier.
    for (const QString &needle : {entry.form, entry.word}) {
        if (needle.trimmed().isEmpty())
            continue;
        qsizetype from = 0;
        while (true) {
            const qsizetype at = text.indexOf(needle.trimmed(), from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            // Only the left side needs a word boundary: "art" is passed over in "start". On the
            // right the span grows over letters, so "sketch" in "She sketched it" starts at 4 and
            // grows from 6 to 8 characters.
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
