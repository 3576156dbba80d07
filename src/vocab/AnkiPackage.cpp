/*
 * Builds an Anki package in memory from vocabulary entries and their review log. It writes an
 * SQLite collection into a temporary folder, with one collection row, then a note and a card per
 * entry, then the log rows that belong to those cards, and zips the closed file together with an
 * empty media map. The JSON builders, the schema and the INSERT statements depend on each other
 * through fixed ids, field order and column order, so they have to change together. The first
 * failing step ends the export with its error text.
 */
#include "vocab/AnkiPackage.h"

#include "vocab/ZipWriter.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace wl::anki {

namespace {

// Fixed rather than taken from the clock, so every package names the same note type and deck.
// Notes, cards and the JSON in the collection row all refer to these ids.
constexpr qint64 kModelId = 1734000000001;
constexpr qint64 kDeckId = 1734000000002;
// Ease in thousandths: 2500 stands for 250%.
constexpr int kDefaultFactor = 2500;

// Run in order, so a table comes before its indexes. The INSERT statements name no columns and
// rely on the column order here. The integer column sfld still holds words, since SQLite keeps
// text that does not look like a number as text.
constexpr const char *kSchema[] = {
    "CREATE TABLE col (id integer primary key, crt integer not null, mod integer not null,"
    " scm integer not null, ver integer not null, dty integer not null, usn integer not null,"
    " ls integer not null, conf text not null, models text not null, decks text not null,"
    " dconf text not null, tags text not null)",
    "CREATE TABLE notes (id integer primary key, guid text not null, mid integer not null,"
    " mod integer not null, usn integer not null, tags text not null, flds text not null,"
    " sfld integer not null, csum integer not null, flags integer not null, data text not null)",
    "CREATE TABLE cards (id integer primary key, nid integer not null, did integer not null,"
    " ord integer not null, mod integer not null, usn integer not null, type integer not null,"
    " queue integer not null, due integer not null, ivl integer not null, factor integer not null,"
    " reps integer not null, lapses integer not null, left integer not null, odue integer not null,"
    " odid integer not null, flags integer not null, data text not null)",
    "CREATE TABLE revlog (id integer primary key, cid integer not null, usn integer not null,"
    " ease integer not null, ivl integer not null, lastIvl integer not null, factor integer not null,"
    " time integer not null, type integer not null)",
    "CREATE TABLE graves (usn integer not null, oid integer not null, type integer not null)",
    "CREATE INDEX ix_notes_usn on notes (usn)",
    "CREATE INDEX ix_cards_usn on cards (usn)",
    "CREATE INDEX ix_revlog_usn on revlog (usn)",
    "CREATE INDEX ix_cards_nid on cards (nid)",
    "CREATE INDEX ix_cards_sched on cards (did, queue, due)",
    "CREATE INDEX ix_revlog_cid on revlog (cid)",
    "CREATE INDEX ix_notes_csum on notes (csum)",
};

QString compact(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The order of the field names is the order in which package() joins a note's values; a change to
// one needs the same change in the other. The card templates refer to the fields by name.
QJsonObject noteType(qint64 modSeconds)
{
    QJsonArray fields;
    const char *names[] = {"Word", "Phonetic", "Meaning", "Sentence"};
    for (int i = 0; i < 4; ++i) {
        fields.append(QJsonObject{{"name", QString::fromLatin1(names[i])},
                                  {"ord", i},
                                  {"sticky", false},
                                  {"rtl", false},
                                  {"font", "Arial"},
                                  {"size", 20},
                                  {"media", QJsonArray()}});
    }
    // The front shows word, phonetic and sentence; the back repeats it through FrontSide and adds
    // the meaning below the line that Anki scrolls to.
    const QJsonObject card{{"name", "Card 1"},
                           {"ord", 0},
                           {"qfmt",
                            "<div class=word>{{Word}}</div><div class=phonetic>{{Phonetic}}</div>"
                            "<div class=sentence>{{Sentence}}</div>"},
                           {"afmt", "{{FrontSide}}<hr id=answer><div class=meaning>{{Meaning}}</div>"},
                           {"bqfmt", ""},
                           {"bafmt", ""},
                           {"did", QJsonValue()}};
    // The sort field is field 0, the word, which is why package() stores the word as sfld. The
    // "req" entry says that card 0 exists when field 0 is not empty. A usn of -1 marks an object
    // as not yet synced.
    return QJsonObject{
        {"id", kModelId},
        {"name", QStringLiteral("Wordlark 单词")},
        {"type", 0},
        {"mod", modSeconds},
        {"usn", -1},
        {"sortf", 0},
        {"did", kDeckId},
        {"tmpls", QJsonArray{card}},
        {"flds", fields},
        {"css",
         ".card { font-family: sans-serif; font-size: 20px; text-align: center; }\n"
         ".word { font-size: 32px; font-weight: bold; }\n.phonetic { color: #888; }\n"
         ".sentence { margin-top: 12px; font-size: 18px; }\n"},
        {"latexPre",
         "\\documentclass[12pt]{article}\n\\special{papersize=3in,5in}\n\\usepackage[utf8]{inputenc}\n"
         "\\usepackage{amssymb,amsmath}\n\\pagestyle{empty}\n\\setlength{\\parindent}{0in}\n\\begin{document}\n"},
        {"latexPost", "\\end{document}"},
        {"latexsvg", false},
        {"tags", QJsonArray()},
        {"vers", QJsonArray()},
        {"req", QJsonArray{QJsonArray{0, "any", QJsonArray{0}}}}};
}

// "conf" names the options group by id, so it has to match the id in deckOptions() and its key "1"
// in the collection row.
QJsonObject deck(qint64 id, const QString &name, qint64 modSeconds)
{
    return QJsonObject{{"id", id},
                       {"name", name},
                       {"mod", modSeconds},
                       {"usn", -1},
                       {"desc", ""},
                       {"dyn", 0},
                       {"collapsed", false},
                       {"browserCollapsed", false},
                       {"conf", 1},
                       {"newToday", QJsonArray{0, 0}},
                       {"revToday", QJsonArray{0, 0}},
                       {"lrnToday", QJsonArray{0, 0}},
                       {"timeToday", QJsonArray{0, 0}},
                       {"extendNew", 0},
                       {"extendRev", 0}};
}

QJsonObject deckOptions(qint64 modSeconds)
{
    return QJsonObject{
        {"id", 1},
        {"name", "Default"},
        {"mod", modSeconds},
        {"usn", -1},
        {"maxTaken", 60},
        {"autoplay", true},
        {"timer", 0},
        {"replayq", true},
        {"dyn", false},
        {"new",
         QJsonObject{{"delays", QJsonArray{1, 10}},
                     {"ints", QJsonArray{1, 4, 0}},
                     {"initialFactor", kDefaultFactor},
                     {"order", 1},
                     {"perDay", 20},
                     {"bury", false}}},
        {"rev",
         QJsonObject{
             {"perDay", 200}, {"ease4", 1.3}, {"ivlFct", 1}, {"maxIvl", 36500}, {"bury", false}, {"hardFactor", 1.2}}},
        {"lapse",
         QJsonObject{{"delays", QJsonArray{10}}, {"mult", 0}, {"minInt", 1}, {"leechFails", 8}, {"leechAction", 1}}}};
}

// Returns hexadecimal digits that the caller parses with base 16. Eight digits are 32 bits, so the
// number fits a qint64.
QString checksumText(const QString &text)
{
    // The sort field's checksum: the first 8 hex digits of its SHA-1, as a number.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
}

// Twelve base64 characters carry 72 bits of the hash. Changing the prefix, the length or the key
// would give known words new ids, and an import would then add them a second time.
QString guidFor(const QString &key)
{
    // Stable per word, so importing a newer package updates the notes instead of doubling them.
    return QString::fromLatin1(QCryptographicHash::hash(("wordlark-vocab:" + key).toUtf8(), QCryptographicHash::Sha1)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
                                   .left(12));
}

// Cuts the raw sentence first and escapes each piece afterwards, because the span counts raw
// characters. In "a < b" the final b is at 4; in the escaped "a &lt; b" position 4 is the t of the
// entity. A negative start means nothing is marked.
QString sentenceHtml(const VocabEntry &e)
{
    const TextSpan span = markedSpan(e);
    if (span.start < 0)
        return html(e.context);
    return html(e.context.left(span.start)) + QStringLiteral("<b>") + html(e.context.mid(span.start, span.length))
        + QStringLiteral("</b>") + html(e.context.mid(span.start + span.length));
}

// Owns one SQLite connection for its lifetime. open() has to succeed before exec() or insert() is
// used, and the file is complete only once the object is destroyed.
class Db
{
public:
    // Also right after a failed open: SQLite may still have handed out a handle to close, and
    // closing null does nothing.
    ~Db() { sqlite3_close(m_db); }
    Result<void> open(const QString &path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr)
            != SQLITE_OK)
            return fail(error());
        return {};
    }
    Result<void> exec(const char *sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            return fail(error());
        return {};
    }
    // Runs `sql` once with the values bound in order (qint64 or QString).
    Result<void> insert(const char *sql, const QList<QVariant> &values)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
            return fail(error());
        // SQLite counts parameters from 1, so values[0] goes to ?1. One value can serve several
        // columns when the statement repeats its number.
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &v = values[i];
            if (v.typeId() == QMetaType::QString) {
                const QByteArray u = v.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, since the QByteArray is gone
                // before the statement runs.
                sqlite3_bind_text(st, i + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            } else {
                // Whatever is not a QString is bound as an integer, so a fractional value would
                // lose its fraction here.
                sqlite3_bind_int64(st, i + 1, v.toLongLong());
            }
        }
        const int rc = sqlite3_step(st);
        // Done on success and failure alike: sqlite3_close() refuses to close a connection that
        // still has an open statement.
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            return fail(error());
        return {};
    }
    // The handle stays null when SQLite could not allocate the connection, and there is no message
    // to ask for then.
    QString error() const { return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory"); }

private:
    sqlite3 *m_db = nullptr;
};

} // namespace

// Escapes first, as the inserted br tags would otherwise be escaped too. "\r\n" is replaced before
// "\n", so no stray "\r" is left behind.
QString html(const QString &text)
{
    QString out = text.toHtmlEscaped();
    out.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    out.replace(u'\n', QStringLiteral("<br>"));
    return out;
}

// Works for an empty list as well: the package then holds the deck and note type without notes.
// The temporary folder is removed on every return path, so the result exists only in the returned
// bytes.
Result<QByteArray> package(const QList<VocabEntry> &entries, const QList<ReviewLogRow> &log, const QDateTime &now)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return fail(QStringLiteral("cannot make a temporary folder: %1").arg(dir.errorString()));
    const QString path = dir.filePath(QStringLiteral("collection.anki2"));
    {
        // The inner scope ends the connection before the file is read back below.
        Db db;
        if (auto r = db.open(path); !r)
            return fail(r.error());
        for (const char *sql : kSchema) {
            if (auto r = db.exec(sql); !r)
                return fail(r.error());
        }
        // One transaction around all the inserts spares a disk commit for each row. On an early
        // return it is never committed, and closing the connection rolls it back.
        if (auto r = db.exec("BEGIN"); !r)
            return fail(r.error());

        // The collection's day 0: the local day of the oldest word (every due date is later).
        QDate first = now.toLocalTime().date();
        for (const VocabEntry &e : entries)
            first = std::min(first, e.added.toLocalTime().date());
        // Starting from today covers an empty notebook and entries dated in the future. Review due
        // dates below are counted in days from this date.
        const QDateTime crt = first.startOfDay();
        const qint64 nowMs = now.toMSecsSinceEpoch();
        const qint64 nowS = nowMs / 1000;

        // New cards take at most the positions 1 to entries.size(), so with 3 entries the next
        // free position is 4.
        const QJsonObject conf{{"nextPos", int(entries.size()) + 1},
                               {"estTimes", true},
                               {"activeDecks", QJsonArray{kDeckId}},
                               {"sortType", "noteFld"},
                               {"timeLim", 0},
                               {"sortBackwards", false},
                               {"addToCur", true},
                               {"curDeck", kDeckId},
                               {"newBury", true},
                               {"newSpread", 0},
                               {"dueCounts", true},
                               {"curModel", QString::number(kModelId)},
                               {"collapseTime", 1200}};
        const QJsonObject models{{QString::number(kModelId), noteType(nowS)}};
        const QJsonObject decks{{"1", deck(1, QStringLiteral("Default"), nowS)},
                                {QString::number(kDeckId), deck(kDeckId, QStringLiteral("Wordlark"), nowS)}};
        const QJsonObject dconf{{"1", deckOptions(nowS)}};
        // The creation time is in seconds, while the two change times after it are in
        // milliseconds. The 11 is the collection's schema version, which this table layout and the
        // JSON columns belong to.
        if (auto r = db.insert(
                "INSERT INTO col VALUES (1, ?1, ?2, ?3, 11, 0, 0, 0, ?4, ?5, ?6, ?7, '{}')",
                {crt.toSecsSinceEpoch(), nowMs, nowMs, compact(conf), compact(models), compact(decks), compact(dconf)});
            !r)
            return fail(r.error());

        QHash<QString, qint64> cardOf; // word key → card id
        qint64 newPosition = 0;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const VocabEntry &e = entries[i];
            // With a time of 1000 and 3 entries the ids are 997, 998 and 999. A card may share its
            // note's id because the two live in different tables.
            const qint64 noteId = nowMs - entries.size() + i; // unique, in the notebook's order
            const qint64 cardId = noteId;
            const QString key = vocabKey(e.word);
            // When two entries have the same key, the later card replaces the earlier one here and
            // receives the log rows.
            cardOf.insert(key, cardId);
            const QString word = html(e.word);
            const QStringList fields{word, html(e.phonetic), html(e.meaning), sentenceHtml(e)};
            bool ok = false;
            // The checksum covers the raw word, not the escaped field: for "R&B" the field holds
            // "R&amp;B". Eight hexadecimal digits always parse, so ok is not looked at.
            const qint64 csum = checksumText(e.word).toLongLong(&ok, 16);
            // Anki separates a note's fields with the character 0x1f. The order is that of
            // noteType(), and the word is repeated as the sort field.
            if (auto r = db.insert("INSERT INTO notes VALUES (?1, ?2, ?3, ?4, -1, '', ?5, ?6, ?7, 0, '')",
                                   {noteId, guidFor(key), kModelId, nowS, fields.join(QChar(0x1f)), word, csum});
                !r)
                return fail(r.error());
            const bool reviewed = e.card.reps > 0;
            // Used for both the type and the queue column: 2 is a review card, 0 a new one.
            const qint64 type = reviewed ? 2 : 0;
            // The meaning of due depends on the type. A review card holds days since the
            // collection's day 0: created on 1 March and due on 11 March gives 10. A new card
            // holds its place in the queue, and since only new cards advance the counter, the
            // places have no gaps.
            const qint64 due = reviewed ? crt.date().daysTo(e.due.toLocalTime().date()) : ++newPosition;
            // Stability and difficulty are passed on under the short keys "s" and "d"; a new card
            // has no such state yet.
            const QString data = reviewed ? compact(QJsonObject{{"s", e.card.stability}, {"d", e.card.difficulty}})
                                          : QStringLiteral("{}");
            // ?5 fills type and queue. Interval and factor stay 0 for a card without reviews.
            if (auto r = db.insert(
                    "INSERT INTO cards VALUES (?1, ?2, ?3, 0, ?4, -1, ?5, ?5, ?6, ?7, ?8, ?9, ?10, 0, 0, 0, 0, ?11)",
                    {cardId, noteId, kDeckId, nowS, type, due, qint64(reviewed ? e.intervalDays : 0),
                     qint64(reviewed ? kDefaultFactor : 0), qint64(e.card.reps), qint64(e.card.lapses), data});
                !r)
                return fail(r.error());
        }
        qint64 lastId = 0;
        for (const ReviewLogRow &row : log) {
            const auto card = cardOf.constFind(vocabKey(row.word));
            // Log rows of words that are not among the exported entries have no card to point to.
            if (card == cardOf.cend())
                continue;
            // Reviews at 500, 500 and 499 get the ids 500, 501 and 502. A repeated id would break
            // the primary key and fail the whole export.
            const qint64 id = std::max(row.at.toMSecsSinceEpoch(), lastId + 1); // ids are unique times
            lastId = id;
            // The grade's numeric value is stored as the pressed button. A previous interval of 0
            // days makes the row a learning step (type 0), any other a review (type 1). The answer
            // time is written as 0.
            if (auto r = db.insert("INSERT INTO revlog VALUES (?1, ?2, -1, ?3, ?4, ?5, ?6, 0, ?7)",
                                   {id, *card, qint64(int(row.grade)), qint64(row.intervalDays),
                                    qint64(row.lastIntervalDays), qint64(kDefaultFactor),
                                    qint64(row.lastIntervalDays == 0 ? 0 : 1)});
                !r)
                return fail(r.error());
        }
        // Has to come before the scope closes the connection, or all rows would be rolled back.
        if (auto r = db.exec("COMMIT"); !r)
            return fail(r.error());
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    ZipWriter zip;
    // Anki looks for the collection under this exact name. The media entry maps file names, and
    // the empty object says the package carries none.
    zip.add(QStringLiteral("collection.anki2"), file.readAll(), now);
    zip.add(QStringLiteral("media"), QByteArrayLiteral("{}"), now);
    return zip.finish();
}

} // namespace wl::anki
