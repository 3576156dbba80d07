/*
 * Converts notebook entries to CSV text and back. write() puts out a header and one line per
 * entry; read() decodes the bytes, has split() cut them into rows, maps header names to positions,
 * then builds and checks one entry per row. Import is all or nothing: the first faulty row ends it
 * with an error and no entries are returned. Rows that repeat a word are all kept; nothing here
 * merges them.
 */
#include "vocab/VocabCsv.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <cmath>

namespace wl::vocabcsv {

namespace {

// A field reading say "hi" becomes "say ""hi""". Outer space is quoted as well, so that programs
// which trim bare fields leave it alone.
QString quoted(const QString &field)
{
    const bool needs = field.contains(u',') || field.contains(u'"') || field.contains(u'\n') || field.contains(u'\r')
        || (!field.isEmpty() && (field.front().isSpace() || field.back().isSpace()));
    if (!needs)
        return field;
    QString out = field;
    out.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

// 17 significant digits are enough for a double to be read back as exactly the same value, so a
// round trip does not shift the schedule.
QString number(double v)
{
    return QString::number(v, 'g', 17);
}

struct Row {
    QStringList fields;
    int line = 0; // where the row starts, from 1
};

// Splits RFC 4180 text into rows. Lines may end in CRLF or LF alone.
Result<QList<Row>> split(const QString &text)
{
    QList<Row> rows;
    Row row;
    QString field;
    int line = 1;
    row.line = 1;
    bool quotedField = false; // inside quotes
    bool afterQuote = false;  // a quoted field just closed
    // Tells a blank line from a row whose single field is a quoted empty string: both end with one
    // empty field, but the quote sets this flag and the row is kept.
    bool any = false;         // the row has begun
    const qsizetype n = text.size();
    auto endField = [&] {
        row.fields.append(field);
        field.clear();
        afterQuote = false;
    };
    auto endRow = [&] {
        endField();
        // A line with nothing on it is no row.
        if (!(row.fields.size() == 1 && row.fields.front().isEmpty() && !any))
            rows.append(row);
        row = Row();
        row.line = line;
        any = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        // Within quotes commas and line breaks are plain text. Line feeds are still counted, so
        // that later errors name the right line, and a doubled quote is consumed as a pair to give
        // one quote.
        if (quotedField) {
            if (c == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    field.append(u'"');
                    ++i;
                } else {
                    quotedField = false;
                    afterQuote = true;
                }
            } else {
                if (c == u'\n')
                    ++line;
                field.append(c);
            }
            continue;
        }
        if (c == u',') {
            any = true;
            endField();
        } else if (c == u'\r' || c == u'\n') {
            // CRLF is taken as one line end, so the count goes up once; a lone CR ends a row too.
            // The count must rise before endRow(), which stamps the next row with it.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            ++line;
            // Reached before the check on afterQuote, as is the comma, so these and the end of the
            // text are all that may follow a closing quote; even a space there is an error.
            endRow();
        } else if (afterQuote) {
            return fail(QStringLiteral("line %1: text after a closing quote").arg(line));
        } else if (c == u'"') {
            if (!field.isEmpty())
                return fail(QStringLiteral("line %1: a quote inside an unquoted field").arg(line));
            quotedField = true;
            any = true;
        } else {
            field.append(c);
            any = true;
        }
    }
    // Reports where the row began, because a missing quote swallows the rest of the text and the
    // current line would be the last one.
    if (quotedField)
        return fail(QStringLiteral("line %1: a quoted field is never closed").arg(row.line));
    // Adds a last row that has no line end. After a final line end all three tests are false, so
    // no extra row appears.
    if (any || !field.isEmpty() || !row.fields.isEmpty())
        endRow();
    return rows;
}

} // namespace

// write() lists its values in this same order, so a new column must go into both at the same
// position; read() finds columns by name and needs its own line for it.
QStringList columns()
{
    return {QStringLiteral("word"),        QStringLiteral("form"),      QStringLiteral("phonetic"),
            QStringLiteral("meaning"),     QStringLiteral("context"),   QStringLiteral("app"),
            QStringLiteral("added"),       QStringLiteral("lookups"),   QStringLiteral("due"),
            QStringLiteral("last_review"), QStringLiteral("interval"),  QStringLiteral("reps"),
            QStringLiteral("lapses"),      QStringLiteral("stability"), QStringLiteral("difficulty")};
}

QByteArray write(const QList<VocabEntry> &entries)
{
    QString out = columns().join(u',') + QStringLiteral("\r\n");
    for (const VocabEntry &e : entries) {
        // The stability, difficulty and last review of a word never reviewed mean nothing, so
        // those cells stay empty; read() takes empty cells as defaults.
        const bool reviewed = e.card.reps > 0;
        const QStringList fields{e.word,
                                 e.form,
                                 e.phonetic,
                                 e.meaning,
                                 e.context,
                                 e.app,
                                 isoTime(e.added),
                                 QString::number(e.lookups),
                                 isoTime(e.due),
                                 reviewed ? isoTime(e.lastReview) : QString(),
                                 QString::number(e.intervalDays),
                                 QString::number(e.card.reps),
                                 QString::number(e.card.lapses),
                                 reviewed ? number(e.card.stability) : QString(),
                                 reviewed ? number(e.card.difficulty) : QString()};
        QStringList cells;
        for (const QString &f : fields)
            cells.append(quoted(f));
        out += cells.join(u',') + QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

Result<QList<VocabEntry>> read(const QByteArray &data)
{
    // Stateless makes a multi-byte character cut off at the end of the data an error instead of
    // leaving it pending for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QByteArrayView bytes(data);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return fail(QStringLiteral("the file is not UTF-8 text"));
    auto rows = split(text);
    if (!rows)
        return fail(rows.error());
    if (rows->isEmpty())
        return fail(QStringLiteral("the file is empty (a header row is needed)"));
    const Row header = rows->takeFirst();
    const QStringList known = columns();
    QHash<QString, int> at;
    for (int i = 0; i < header.fields.size(); ++i) {
        // Names match regardless of case and outer space: " Word " is the column "word".
        const QString name = header.fields[i].trimmed().toLower();
        if (!known.contains(name))
            return fail(QStringLiteral("line %1: unknown column “%2” (columns: %3)")
                            .arg(header.line)
                            .arg(header.fields[i], known.join(QStringLiteral(", "))));
        if (at.contains(name))
            return fail(QStringLiteral("line %1: column “%2” appears twice").arg(header.line).arg(name));
        at.insert(name, i);
    }
    if (!at.contains(QStringLiteral("word")))
        return fail(QStringLiteral("line %1: no “word” column").arg(header.line));

    QList<VocabEntry> out;
    for (const Row &row : *rows) {
        // Besides catching shifted cells, this keeps the index in value() within the row, since
        // positions come from the header.
        if (row.fields.size() != header.fields.size())
            return fail(QStringLiteral("line %1: %2 fields where the header has %3")
                            .arg(row.line)
                            .arg(row.fields.size())
                            .arg(header.fields.size()));
        // An absent column and an empty cell look the same from here on, which is what lets a file
        // carry just some of the columns.
        auto value = [&](const char *name) {
            const auto it = at.constFind(QLatin1String(name));
            return it == at.cend() ? QString() : row.fields[*it];
        };
        QString problem;
        auto time = [&](const char *name) {
            const QString v = value(name).trimmed();
            if (v.isEmpty())
                return QDateTime();
            auto t = parseIsoTime(v);
            if (!t)
                problem =
                    QStringLiteral("line %1: %2 “%3” is no ISO 8601 time").arg(row.line).arg(QLatin1String(name), v);
            return t.value_or(QDateTime());
        };
        auto count = [&](const char *name) {
            const QString v = value(name).trimmed();
            if (v.isEmpty())
                return 0;
            bool ok = false;
            const int n = v.toInt(&ok);
            if (!ok || n < 0)
                problem = QStringLiteral("line %1: %2 “%3” is no count").arg(row.line).arg(QLatin1String(name), v);
            return ok ? std::max(n, 0) : 0;
        };
        auto real = [&](const char *name) {
            const QString v = value(name).trimmed();
            if (v.isEmpty())
                return 0.0;
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (!ok || !std::isfinite(d) || d < 0)
                problem = QStringLiteral("line %1: %2 “%3” is no number").arg(row.line).arg(QLatin1String(name), v);
            return ok ? d : 0.0;
        };
        VocabEntry e;
        // Word and form are trimmed, while the free texts keep their spaces and line breaks as
        // written.
        e.word = value("word").trimmed();
        e.form = value("form").trimmed();
        e.phonetic = value("phonetic");
        e.meaning = value("meaning");
        e.context = value("context");
        e.app = value("app");
        e.added = time("added");
        e.lookups = count("lookups");
        e.due = time("due");
        e.lastReview = time("last_review");
        e.intervalDays = count("interval");
        e.card.reps = count("reps");
        e.card.lapses = count("lapses");
        e.card.stability = real("stability");
        e.card.difficulty = real("difficulty");
        // Must come before the checks on the card: an unreadable stability was returned as 0 and
        // would otherwise be reported as a missing one.
        if (!problem.isEmpty())
            return fail(problem);
        if (vocabKey(e.word).isEmpty())
            return fail(QStringLiteral("line %1: the word is empty").arg(row.line));
        // The scheduler starts a card over when its stability is not above 0 and keeps difficulty
        // within 1 to 10, so a reviewed card outside these bounds could not carry on its history.
        if (e.card.reps > 0
            && (e.card.stability <= 0 || e.card.difficulty < 1 || e.card.difficulty > 10 || !e.lastReview.isValid()))
            return fail(
                QStringLiteral(
                    "line %1: a reviewed word needs last_review, a stability above 0 and a difficulty from 1 to 10")
                    .arg(row.line));
        // Without reviews any leftover values are dropped: reps 0 with interval 5 and lapses 2
        // gives interval 0 and lapses 0. The due time is kept.
        if (e.card.reps == 0) {
            e.card = {};
            e.lastReview = {};
            e.intervalDays = 0;
        }
        out.append(e);
    }
    return out;
}

} // namespace wl::vocabcsv
