// Taking the notebook elsewhere: CSV both ways and the Anki package, opened as Anki would.
#include "vocab/AnkiPackage.h"
#include "vocab/VocabCsv.h"
#include "vocab/ZipWriter.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace wl;

namespace {

// Builds notebook entries in memory, turns them into CSV, JSON text or an Anki package, and reads
// the result back to compare it with what went in. entry() gives a new word and reviewed() adds a
// review state to one, so most round trips cover both kinds. The CSV faults go the other way:
// hand-written bytes must be refused with an error naming the cause. The package is checked from
// outside, unpacked by the unzip program and queried with plain SQLite through rows(). Times are
// fixed UTC values made by utc(), so results do not depend on the day of the run.
QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC();
}

// A word as first saved: due the moment it was added, with no review state. The meaning holds a
// line break on purpose, which forces quoting in CSV and a <br> in the Anki note.
VocabEntry entry(const QString &word, const QString &context)
{
    VocabEntry e;
    e.word = word;
    e.phonetic = QStringLiteral("/wɜːd/");
    e.meaning = QStringLiteral("n. 单词；话\nv. 措辞");
    e.context = context;
    e.app = QStringLiteral("org.gnome.Evince");
    e.added = utc("2026-02-03T04:05:06Z");
    e.due = e.added;
    e.lookups = 2;
    return e;
}

// Takes its entry by value, so the caller's copy stays as it was. The due time follows from the
// other two: 6 February plus 11 days is 17 February, which the Anki test relies on.
VocabEntry reviewed(VocabEntry e)
{
    // Stability, difficulty, reps, lapses. The long stability would lose digits if written at a
    // default precision, so the exact comparison after a round trip would fail.
    e.card = {10.738912345678901, 5.273012345, 2, 1};
    e.lastReview = utc("2026-02-06T04:05:06Z");
    e.intervalDays = 11;
    e.due = e.lastReview.addDays(11);
    return e;
}

// Rows of a query as text, fields joined by "|".
QStringList rows(sqlite3 *db, const char *sql)
{
    QStringList out;
    sqlite3_stmt *st = nullptr;
    // A query that does not compile comes back as one row holding the message, so the caller's
    // comparison prints the reason.
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        return {QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db))};
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList fields;
        // A NULL column becomes an empty string. Callers split rows at the bar, so a column whose
        // text contains one would shift the fields after it.
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            fields << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
        out << fields.join(u'|');
    }
    // Needed on the way out, since sqlite3_close refuses a connection that still has open
    // statements.
    sqlite3_finalize(st);
    return out;
}

} // namespace

class TestVocabExport : public QObject
{
    Q_OBJECT

private slots:
    void csvRoundTrip_data()
    {
        QTest::addColumn<QString>("context");
        QTest::newRow("plain") << "A plain sentence";
        QTest::newRow("commas") << "First, second, third";
        QTest::newRow("quotes") << "She said \"word\" twice, \"\"";
        QTest::newRow("line feed") << "one line\nanother line";
        // A CRLF and a lone CR inside a field are content, so the reader may not turn them into
        // line feeds.
        QTest::newRow("crlf and cr") << "one\r\ntwo\rthree";
        // Spaces at the edges belong to the field and must not be trimmed.
        QTest::newRow("surrounding spaces") << "  spaced  ";
        QTest::newRow("chinese and emoji") << QString::fromUtf8("他说：“好词”，😀");
        QTest::newRow("empty") << "";
        // The shortest field that needs escaping: one quote, doubled and then enclosed, makes four
        // in the file.
        QTest::newRow("only a quote") << "\"";
    }
    void csvRoundTrip()
    {
        QFETCH(QString, context);
        // The second word has a comma of its own, so quoting is tested in the first column too,
        // and a record after the first must still be split in the right place.
        const QList<VocabEntry> in{entry(QStringLiteral("word"), context),
                                   reviewed(entry(QStringLiteral("other, word"), context))};
        const QByteArray csv = vocabcsv::write(in);
        // Pins the column names, their order and the CRLF line end, on which files already
        // exported depend.
        QVERIFY(csv.startsWith("word,form,phonetic,meaning,context,app,added,lookups,due,last_review,interval,reps,"
                               "lapses,stability,difficulty\r\n"));
        const auto out = vocabcsv::read(csv);
        // The message can be evaluated even when the check passes, so error() is asked for only
        // when there is no value. The same form recurs below.
        QVERIFY2(out, qPrintable(out ? QString() : out.error()));
        QCOMPARE(out->size(), in.size());
        for (qsizetype i = 0; i < in.size(); ++i) {
            const VocabEntry &a = in[i];
            const VocabEntry &b = (*out)[i];
            QCOMPARE(b.word, a.word);
            QCOMPARE(b.context, a.context);
            QCOMPARE(b.meaning, a.meaning);
            QCOMPARE(b.phonetic, a.phonetic);
            QCOMPARE(b.app, a.app);
            QCOMPARE(b.added, a.added);
            QCOMPARE(b.due, a.due);
            QCOMPARE(b.lookups, a.lookups);
            // For the new word both sides are invalid times, which compare equal; an empty field
            // must not turn into some date.
            QCOMPARE(b.lastReview, a.lastReview);
            QCOMPARE(b.intervalDays, a.intervalDays);
            QCOMPARE(b.card.reps, a.card.reps);
            QCOMPARE(b.card.lapses, a.card.lapses);
            QCOMPARE(b.card.stability, a.card.stability); // exact: 17 digits written
            QCOMPARE(b.card.difficulty, a.card.difficulty);
        }
    }

    void csvQuotesOnlyWhereNeeded()
    {
        const QByteArray csv = vocabcsv::write({entry(QStringLiteral("plain"), QStringLiteral("a \"b\", c"))});
        // Splits at every line feed, also inside quotes. The meaning has one, so index 1 holds the
        // record only up to the middle of that field.
        const QList<QByteArray> lines = csv.split('\n');
        // The two commas in a row are the empty form. The plain word and phonetic stay bare, while
        // the meaning opens with a quote because of its line break.
        QVERIFY(lines[1].startsWith("plain,,/wɜːd/,\"n. 单词；话"));
        // The field a "b", c is enclosed because of its comma and quotes, and each inner quote is
        // doubled. The app after it needs no quotes.
        QVERIFY(csv.contains(",\"a \"\"b\"\", c\",org.gnome.Evince,"));
    }

    // Reads what another program might save. The byte-order mark is a string literal of its own
    // because the c of context is a hex digit and would be taken into the escape before it.
    void csvReadsSubsetsAndOtherLineEnds()
    {
        // Columns in another order, LF line ends, a byte-order mark, a blank line at the end.
        const QByteArray csv = "\xEF\xBB\xBF"
                               "context,WORD\n\"x, \"\"y\"\"\",apple\n,pear\n\n";
        const auto out = vocabcsv::read(csv);
        QVERIFY2(out, qPrintable(out ? QString() : out.error()));
        // The blank line at the end is passed over; it is neither a third word nor an error.
        QCOMPARE(out->size(), 2);
        // Found although its column comes second and is headed WORD, so columns are matched by
        // name and without regard to case.
        QCOMPARE(out->at(0).word, QStringLiteral("apple"));
        QCOMPARE(out->at(0).context, QStringLiteral("x, \"y\""));
        QCOMPARE(out->at(1).word, QStringLiteral("pear"));
        // A column the file lacks leaves its field at the default, here a word without reviews.
        QCOMPARE(out->at(1).card.reps, 0);
    }

    void csvFaults_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing") << QByteArray() << "empty";
        QTest::newRow("no word column") << QByteArray("context\nx\n") << "no “word” column";
        QTest::newRow("unknown column") << QByteArray("word,colour\nx,red\n") << "line 1: unknown column “colour”";
        QTest::newRow("repeated column") << QByteArray("word,word\nx,y\n") << "appears twice";
        QTest::newRow("unterminated quote")
            << QByteArray("word,context\nx,\"open\nstill open\n") << "line 2: a quoted field is never closed";
        QTest::newRow("text after quote")
            << QByteArray("word,context\nx,\"a\"b\n") << "line 2: text after a closing quote";
        QTest::newRow("quote inside") << QByteArray("word,context\nx,a\"b\n") << "line 2: a quote inside";
        QTest::newRow("too many fields") << QByteArray("word\nx,y\n") << "line 2: 2 fields where the header has 1";
        QTest::newRow("too few fields") << QByteArray("word,context\nx\n") << "line 2: 1 fields";
        QTest::newRow("line counted past a quoted break")
            << QByteArray("word,context\nx,\"a\nb\"\n,c\n") << "line 4: the word is empty";
        QTest::newRow("bad time") << QByteArray("word,added\nx,yesterday\n")
                                  << "line 2: added “yesterday” is no ISO 8601 time";
        QTest::newRow("bad count") << QByteArray("word,reps\nx,-2\n") << "line 2: reps “-2” is no count";
        // Many number parsers accept nan as a value, so it has to be turned away explicitly.
        QTest::newRow("bad number") << QByteArray("word,stability\nx,nan\n") << "line 2: stability “nan” is no number";
        // A count of 2 reviews without the state they led to could not be scheduled further, so
        // the row is refused and not filled with defaults.
        QTest::newRow("reviewed without state") << QByteArray("word,reps\nx,2\n") << "line 2: a reviewed word needs";
        // The byte 0xff does not occur in valid UTF-8, whatever surrounds it.
        QTest::newRow("not utf-8") << QByteArray("word\n\xff\xfe\n") << "not UTF-8";
    }
    void csvFaults()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, error);
        const auto out = vocabcsv::read(csv);
        QVERIFY(!out);
        QVERIFY2(out.error().contains(error), qPrintable(out.error()));
    }

    // Lists what parseIsoTime takes: a bare date, or a time with or without seconds, zone or
    // offset. Impossible dates and bare numbers give no value.
    void isoTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("date") << "2026-12-19" << true;
        QTest::newRow("utc") << "2026-12-19T09:30:00Z" << true;
        QTest::newRow("offset") << "2026-12-19T09:30:00+08:00" << true;
        QTest::newRow("minutes only") << "2026-12-19T09:30" << true;
        QTest::newRow("no month 13") << "2026-13-01" << false;
        QTest::newRow("words") << "tomorrow" << false;
        QTest::newRow("a number") << "1" << false;
        QTest::newRow("empty") << "" << false;
    }
    void isoTimes()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QCOMPARE(bool(parseIsoTime(text)), ok);
        // Accepting an offset is not enough, it must also be applied: 09:30 at eight hours ahead
        // of UTC is 01:30 UTC.
        if (text == QLatin1String("2026-12-19T09:30:00+08:00"))
            QCOMPARE(*parseIsoTime(text), utc("2026-12-19T01:30:00Z"));
    }

    // The list's JSON is written by hand for speed: it must read back as the object form.
    void jsonTextMatchesTheObject_data()
    {
        QTest::addColumn<bool>("isReviewed");
        QTest::addColumn<QString>("context");
        QTest::newRow("new, plain") << false << "plain";
        // JSON does not allow a raw control character in a string, so tab, line feed and U+0001
        // must all be written as escapes.
        QTest::newRow("reviewed, escapes") << true << "quote \" backslash \\ tab \t line\n\u0001 control";
        QTest::newRow("reviewed, non-ASCII") << true << QString::fromUtf8("中文 😀 é");
    }
    void jsonTextMatchesTheObject()
    {
        QFETCH(bool, isReviewed);
        QFETCH(QString, context);
        // The quote in the word checks that escaping is applied to more than the context.
        VocabEntry e = entry(QStringLiteral("wo\"rd"), context);
        if (isReviewed)
            e = reviewed(e);
        QByteArray text;
        // appendJson adds to the buffer it is given, so the text starts out empty here to hold one
        // complete object.
        e.appendJson(text);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        // QJsonObject does not keep the order of its keys, so this compares names and values but
        // not the order they were written in.
        QCOMPARE(doc.object(), e.toJson());
        QCOMPARE(doc.object().keys(), e.toJson().keys());
    }

    void isoTimeFormatsUtcSeconds_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::newRow("epoch") << qint64(0);
        QTest::newRow("leap day") << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59), Qt::UTC).toMSecsSinceEpoch();
        // The time is cut, not rounded: 09:30:05.999 must come out as 09:30:05.
        QTest::newRow("milliseconds dropped")
            << QDateTime(QDate(2026, 12, 19), QTime(9, 30, 5, 999), Qt::UTC).toMSecsSinceEpoch();
        // 2100 is divisible by 4 but is no leap year, so 1 March directly follows 28 February. A
        // simple every-fourth-year rule would be a day off.
        QTest::newRow("century") << QDateTime(QDate(2100, 3, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        // This is 43199 seconds before the epoch. Division that rounds towards zero would put it
        // on day 0, where it has to fall on day -1.
        QTest::newRow("before 1970") << QDateTime(QDate(1969, 12, 31), QTime(12, 0, 1), Qt::UTC).toMSecsSinceEpoch();
    }
    void isoTimeFormatsUtcSeconds()
    {
        QFETCH(qint64, ms);
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        QDateTime whole = t;
        // Rebuilds the time without its milliseconds, so Qt's own formatting gives the expected
        // text.
        whole.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
        QCOMPARE(isoTime(t), whole.toString(Qt::ISODate));
        // The same instant given in local time must print the same UTC text, so isoTime has to
        // convert and not just read off the clock fields.
        QCOMPARE(isoTime(t.toLocalTime()), whole.toString(Qt::ISODate));
    }

    void zipCrcIsTheStandardOne()
    {
        // The check value published for CRC-32 over the nine digits; a wrong polynomial, bit order
        // or final inversion would change it.
        QCOMPARE(ZipWriter::crc32("123456789"), 0xCBF43926u);
        QCOMPARE(ZipWriter::crc32(""), 0u);
    }

    // Packs one new and one reviewed word, unpacks the file with an independent tool and checks
    // the tables Anki would read. Skipped where unzip is missing.
    void ankiPackageOpensAsACollection()
    {
        const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
        if (unzip.isEmpty())
            QSKIP("unzip is not installed");
        const QList<VocabEntry> entries{
            entry(QStringLiteral("fresh"), QStringLiteral("A <b>fresh</b> & new start")),
            reviewed(entry(QStringLiteral("sketch"), QStringLiteral("The designer sketched a dress.")))};
        // Each row is word, time, grade, new interval and previous interval. The word gone is in
        // the log but not among the entries, as after a removal.
        const QList<ReviewLogRow> log{{QStringLiteral("sketch"), utc("2026-02-03T04:05:06Z"), Grade::Good, 3, 0},
                                      {QStringLiteral("sketch"), utc("2026-02-06T04:05:06Z"), Grade::Good, 11, 3},
                                      {QStringLiteral("gone"), utc("2026-02-06T04:05:07Z"), Grade::Again, 1, 0}};
        const QDateTime now = utc("2026-02-10T00:00:00Z");
        const auto package = anki::package(entries, log, now);
        QVERIFY2(package, qPrintable(package ? QString() : package.error()));

        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("deck.apkg")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(*package);
        file.close();
        QProcess p;
        p.start(unzip,
                {QStringLiteral("-q"), file.fileName(), QStringLiteral("-d"), dir.filePath(QStringLiteral("out"))});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0); // unzip also checks every member's CRC
        QFile media(dir.filePath(QStringLiteral("out/media")));
        QVERIFY(media.open(QIODevice::ReadOnly));
        // The media member maps file names; with no sounds or pictures it must still be there, as
        // an empty object.
        QCOMPARE(media.readAll(), QByteArray("{}"));

        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(dir.filePath(QStringLiteral("out/collection.anki2"))).constData(),
                                 &db, SQLITE_OPEN_READONLY, nullptr),
                 SQLITE_OK);
        // A failing check returns from the test at once, so the close is tied to the scope and not
        // left to the last line.
        auto guard = qScopeGuard([&] { sqlite3_close(db); });
        QCOMPARE(rows(db, "PRAGMA integrity_check"), QStringList{"ok"});
        // The tables and columns an Anki 2.1 collection has.
        const QHash<QString, QString> columns{
            {"col", "id,crt,mod,scm,ver,dty,usn,ls,conf,models,decks,dconf,tags"},
            {"notes", "id,guid,mid,mod,usn,tags,flds,sfld,csum,flags,data"},
            {"cards", "id,nid,did,ord,mod,usn,type,queue,due,ivl,factor,reps,lapses,left,odue,odid,flags,data"},
            {"revlog", "id,cid,usn,ease,ivl,lastIvl,factor,time,type"},
            {"graves", "usn,oid,type"}};
        for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
            QStringList names;
            for (const QString &row :
                 rows(db, QStringLiteral("PRAGMA table_info(%1)").arg(it.key()).toUtf8().constData()))
                names << row.split(u'|').at(1);
            // Field 1 of each table_info row is the column name. Joining them compares the order
            // as well as the names.
            QCOMPARE(names.join(u','), it.value());
        }
        const QStringList col = rows(db, "SELECT ver, crt, models, decks, dconf, conf FROM col");
        QCOMPARE(col.size(), 1);
        const QStringList c = col.front().split(u'|');
        QCOMPARE(c[0], QStringLiteral("11"));
        const qint64 crt = c[1].toLongLong();
        const QJsonObject models = QJsonDocument::fromJson(c[2].toUtf8()).object();
        QCOMPARE(models.size(), 1);
        const QJsonObject model = models.begin()->toObject();
        // The collection stores its models keyed by id, so the key and the id inside must agree.
        QCOMPARE(QString::number(model.value("id").toInteger()), models.begin().key());
        QStringList fieldNames;
        for (const QJsonValue &f : model.value("flds").toArray())
            fieldNames << f.toObject().value("name").toString();
        QCOMPARE(fieldNames, (QStringList{"Word", "Phonetic", "Meaning", "Sentence"}));
        QCOMPARE(model.value("tmpls").toArray().size(), 1);
        const QJsonObject decks = QJsonDocument::fromJson(c[3].toUtf8()).object();
        const qint64 deckId = model.value("did").toInteger();
        QVERIFY(decks.contains(QString::number(deckId)));
        // Anki expects its default deck, number 1, beside the one the words go into.
        QVERIFY(decks.contains("1"));
        QVERIFY(QJsonDocument::fromJson(c[4].toUtf8()).object().contains("1"));
        QVERIFY(QJsonDocument::fromJson(c[5].toUtf8()).isObject());

        // One note per word: four fields, HTML-escaped, the word bold in its sentence.
        const QStringList notes = rows(db, "SELECT flds, sfld, csum, mid, guid FROM notes ORDER BY id");
        QCOMPARE(notes.size(), 2);
        const QStringList fresh = notes[0].split(u'|');
        // Anki keeps all fields of a note in one column, divided by the character 0x1f. The tags
        // typed in the sentence are escaped, while the bold tags around the found word are real
        // markup.
        QCOMPARE(fresh[0].split(QChar(0x1f)),
                 (QStringList{"fresh", "/wɜːd/", "n. 单词；话<br>v. 措辞",
                              "A &lt;b&gt;<b>fresh</b>&lt;/b&gt; &amp; new start"}));
        QCOMPARE(fresh[1], QStringLiteral("fresh"));
        // Anki's checksum of a note is the first 8 hex digits of the SHA-1 of its first field,
        // read as a number.
        const qint64 csum =
            QCryptographicHash::hash("fresh", QCryptographicHash::Sha1).toHex().left(8).toLongLong(nullptr, 16);
        QCOMPARE(fresh[2].toLongLong(), csum);
        QCOMPARE(fresh[3].toLongLong(), model.value("id").toInteger());
        // The saved word is sketch but the sentence has sketched, and the whole inflected form is
        // set in bold.
        QVERIFY(notes[1].split(u'|')[0].endsWith("The designer <b>sketched</b> a dress."));
        // Anki recognises notes by guid when importing, so two words sharing one would be taken
        // for the same note.
        QVERIFY(fresh[4] != notes[1].split(u'|')[4]);

        // Cards: a new one, and a review card with its interval, due day, reps and lapses.
        const QStringList cards =
            rows(db,
                 "SELECT c.type, c.queue, c.due, c.ivl, c.reps, c.lapses, c.did, c.ord FROM cards c"
                 " JOIN notes n ON n.id = c.nid ORDER BY n.id");
        QCOMPARE(cards.size(), 2);
        // Type and queue 0 mark a new card. Its due is a position in the queue of new cards, here
        // 1, and not a day.
        QCOMPARE(cards[0], QStringLiteral("0|0|1|0|0|0|%1|0").arg(deckId));
        const QDate day0 = QDateTime::fromSecsSinceEpoch(crt).toLocalTime().date();
        // A review card's due is a number of days counted from the collection's creation day. Both
        // ends are taken as local dates, so the hour of either does not matter.
        const qint64 dueDay = day0.daysTo(entries[1].due.toLocalTime().date());
        QCOMPARE(cards[1], QStringLiteral("2|2|%1|11|2|1|%2|0").arg(dueDay).arg(deckId));
        // The review log of saved words (a removed word's answers stay behind).
        const QStringList revlog = rows(db, "SELECT ease, ivl, lastIvl, type FROM revlog ORDER BY id");
        // Ease 3 is Good. The first answer is of type 0, learning, going from 0 to 3 days; the
        // second of type 1, review, from 3 to 11. The answer for gone has no card to belong to and
        // is left out.
        QCOMPARE(revlog, (QStringList{"3|3|0|0", "3|11|3|1"}));
    }
};

QTEST_GUILESS_MAIN(TestVocabExport)
#include "tst_vocabexport.moc"
