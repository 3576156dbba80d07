/*
 * Stores the vocabulary in SQLite and moves rows between its tables and VocabEntry values. open
 * sets the connection to WAL and then creates or checks the schema before handing the notebook
 * out. The changing methods run inside inTransaction, and those that alter an entry read it with
 * findKey, change the copy in memory and write the whole row back with writeEntry. Rows are
 * matched to words by vocabKey, and columns to fields by position, so column lists, bindings and
 * readers must stay in step. Times are stored as UTC milliseconds, while day limits and day counts
 * follow the local calendar.
 */
#include "vocab/VocabNotebook.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

namespace wl {

namespace {

constexpr int kSchemaVersion = 1;
// How long a statement waits for another connection's lock before SQLite reports it busy.
constexpr int kBusyTimeoutMs = 15000;

// Run in this order inside one transaction, so an index has to follow its table. The UNIQUE key is
// what limits a word to one row. The log and the history refer to words by key without a foreign
// key, so they can hold keys that have no row in word.
constexpr const char *kSchema[] = {
    // One row per base form. key: vocabKey(word). Times: milliseconds since 1970 UTC.
    "CREATE TABLE word (id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE, word TEXT NOT NULL,"
    " form TEXT NOT NULL DEFAULT '', phonetic TEXT NOT NULL DEFAULT '', meaning TEXT NOT NULL DEFAULT '',"
    " context TEXT NOT NULL DEFAULT '', app TEXT NOT NULL DEFAULT '', added INTEGER NOT NULL,"
    " lookups INTEGER NOT NULL DEFAULT 0, due INTEGER NOT NULL, last_review INTEGER,"
    " interval INTEGER NOT NULL DEFAULT 0, reps INTEGER NOT NULL DEFAULT 0,"
    " lapses INTEGER NOT NULL DEFAULT 0, stability REAL NOT NULL DEFAULT 0,"
    " difficulty REAL NOT NULL DEFAULT 0)",
    "CREATE INDEX word_due ON word(due)",
    // Every answer given; kept when its word is removed (the history grid counts it).
    "CREATE TABLE review_log (id INTEGER PRIMARY KEY, key TEXT NOT NULL, at INTEGER NOT NULL,"
    " grade INTEGER NOT NULL, interval INTEGER NOT NULL, last_interval INTEGER NOT NULL)",
    "CREATE INDEX review_log_at ON review_log(at)",
    // Lookups of words: the word's key, when, and where ("launcher", "pick", …).
    "CREATE TABLE lookup_history (id INTEGER PRIMARY KEY, key TEXT NOT NULL, at INTEGER NOT NULL,"
    " source TEXT NOT NULL)",
    "CREATE INDEX lookup_history_key ON lookup_history(key)",
};

// The order is a contract with entryFrom, which reads these columns by position from 0 to 14. A
// new column belongs at the end, with a matching read there and a binding in writeEntry.
constexpr const char *kColumns =
    "word, form, phonetic, meaning, context, app, added, lookups, due, last_review, interval, reps,"
    " lapses, stability, difficulty";

QString sqliteError(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

qint64 ms(const QDateTime &t)
{
    return t.toMSecsSinceEpoch();
}

QDateTime fromMs(qint64 v)
{
    return QDateTime::fromMSecsSinceEpoch(v, Qt::UTC);
}

QDateTime nowUtc()
{
    return QDateTime::currentDateTimeUtc();
}

// The first instant of the local day after `t`'s.
qint64 endOfLocalDay(const QDateTime &t)
{
    // Goes by calendar date instead of adding 24 hours, so days of 23 or 25 hours at a clock
    // change come out right. Callers compare with "<", as this instant is already the next day.
    return ms(t.toLocalTime().date().addDays(1).startOfDay());
}

// A prepared statement, finalized when it goes out of scope.
class Statement
{
public:
    // A failed prepare leaves m_st null and its code in m_rc; callers ask ok() before they bind
    // and step.
    Statement(sqlite3 *db, const char *sql)
        : m_db(db)
    {
        m_rc = sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr);
    }
    ~Statement() { sqlite3_finalize(m_st); }
    // A copy would finalize the same statement a second time.
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool ok() const { return m_rc == SQLITE_OK; }
    // Parameters count from 1, while the columns read below count from 0. Returning the statement
    // lets calls be chained; the result codes of the bindings are not looked at.
    Statement &bind(int i, const QString &v)
    {
        const QByteArray u = v.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because u is gone when
        // this function returns.
        sqlite3_bind_text(m_st, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement &bind(int i, qint64 v)
    {
        sqlite3_bind_int64(m_st, i, v);
        return *this;
    }
    Statement &bind(int i, int v) { return bind(i, qint64(v)); }
    Statement &bind(int i, double v)
    {
        sqlite3_bind_double(m_st, i, v);
        return *this;
    }
    Statement &bindNull(int i)
    {
        sqlite3_bind_null(m_st, i);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return m_rc = sqlite3_step(m_st); }
    // Checks the prepare itself, so it may be called without ok(). A returned row counts as
    // success too.
    Result<void> run()
    {
        if (!ok())
            return fail(sqliteError(m_db));
        const int rc = step();
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            return fail(sqliteError(m_db));
        return {};
    }
    // Copies the text, because SQLite's pointer is valid only until the next step or finalize. A
    // NULL column gives an empty string.
    QString text(int col) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_st, col)),
                                 sqlite3_column_bytes(m_st, col));
    }
    // SQLite reads NULL as 0 here, so where that matters isNull() has to be asked first.
    qint64 integer(int col) const { return sqlite3_column_int64(m_st, col); }
    double real(int col) const { return sqlite3_column_double(m_st, col); }
    bool isNull(int col) const { return sqlite3_column_type(m_st, col) == SQLITE_NULL; }
    QString error() const { return sqliteError(m_db); }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_st = nullptr;
    // Holds the prepare code first and the code of the latest step after that. ok() is therefore
    // meaningful only before the first step: SQLITE_ROW and SQLITE_DONE both differ from
    // SQLITE_OK.
    int m_rc = SQLITE_OK;
};

// The number a "SELECT count(*) …" statement gives, its parameters bound in order.
template <class... Values>
Result<int> countOf(sqlite3 *db, const char *sql, const Values &...values)
{
    Statement s(db, sql);
    if (!s.ok())
        return fail(s.error());
    // The comma fold runs from left to right, so the first value is bound to ?1, the second to ?2
    // and so on.
    int i = 0;
    (s.bind(++i, values), ...);
    if (s.step() != SQLITE_ROW)
        return fail(s.error());
    return int(s.integer(0));
}

// Expects a statement that stands on a row and selects kColumns in their order.
VocabEntry entryFrom(const Statement &s)
{
    VocabEntry e;
    e.word = s.text(0);
    e.form = s.text(1);
    e.phonetic = s.text(2);
    e.meaning = s.text(3);
    e.context = s.text(4);
    e.app = s.text(5);
    e.added = fromMs(s.integer(6));
    e.lookups = int(s.integer(7));
    e.due = fromMs(s.integer(8));
    // Without this test a NULL would be read as 0 and become 1970-01-01, and the word would seem
    // to have been reviewed.
    if (!s.isNull(9))
        e.lastReview = fromMs(s.integer(9));
    e.intervalDays = int(s.integer(10));
    e.card.reps = int(s.integer(11));
    e.card.lapses = int(s.integer(12));
    e.card.stability = s.real(13);
    e.card.difficulty = s.real(14);
    return e;
}

QString selectFrom(const char *tail)
{
    return QStringLiteral("SELECT %1 FROM word %2").arg(QLatin1String(kColumns), QLatin1String(tail));
}

} // namespace

VocabNotebook::~VocabNotebook()
{
    // sqlite3_close refuses while statements are still open; the Statement objects live inside
    // single calls, so they are finalized by then.
    sqlite3_close(m_db);
}

QString VocabNotebook::defaultPath()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative path is ignored like an unset one, since it would move with the working
    // directory.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/com.vintral.translator/vocabulary.sqlite");
}

Result<std::unique_ptr<VocabNotebook>> VocabNotebook::open(const QString &path)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return fail(QStringLiteral("cannot create the folder %1").arg(info.absolutePath()));
    sqlite3 *db = nullptr;
    // NOMUTEX drops SQLite's own locking of the connection, so two threads must not use one
    // instance at the same time.
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite normally hands back a handle even when opening fails. It carries the message and
        // still has to be closed, so the text is copied out first; without a handle the code alone
        // is translated.
        const QString why = db ? sqliteError(db) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        return fail(QStringLiteral("cannot open %1: %2").arg(path, why));
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // From here on the notebook owns the connection, and the early returns below close it through
    // the destructor.
    std::unique_ptr<VocabNotebook> book(new VocabNotebook(db));
    // Switching to WAL needs a moment without other connections' transactions; the busy
    // handler does not cover it, so try again for a while.
    for (int attempt = 0;; ++attempt) {
        Statement wal(db, "PRAGMA journal_mode=WAL");
        if (wal.ok() && wal.step() == SQLITE_ROW && wal.text(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
            break;
        if (attempt == 300)
            return fail(QStringLiteral("cannot open %1: %2").arg(path, sqliteError(db)));
        QThread::msleep(50);
    }
    // In WAL mode NORMAL loses nothing when the process dies; only a power cut can take the
    // last commits.
    if (auto r = book->exec("PRAGMA synchronous=NORMAL"); !r)
        return fail(r.error());
    // Comes after the switch to WAL, because SQLite cannot change into or out of WAL inside a
    // transaction.
    if (auto r = book->ensureSchema(); !r)
        return fail(QStringLiteral("cannot open %1: %2").arg(path, r.error()));
    return book;
}

Result<void> VocabNotebook::exec(const char *sql) const
{
    char *message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const QString why = message ? QString::fromUtf8(message) : sqliteError(m_db);
        // The message is allocated by SQLite and must be released with its own function, after the
        // text has been copied.
        sqlite3_free(message);
        return fail(why);
    }
    return {};
}

// Runs body between BEGIN and COMMIT and rolls back when its result is an error. IMMEDIATE takes
// the write lock before body reads, so what it read cannot be changed by another process before it
// writes. SQLite does not nest BEGIN, so body must not call a method that opens a transaction
// itself. Statements local to body are finalized when it returns, before the commit.
template <class F>
auto VocabNotebook::inTransaction(F &&body) -> decltype(body())
{
    if (auto r = exec("BEGIN IMMEDIATE"); !r)
        return fail(r.error());
    auto result = body();
    if (!result) {
        // The outcome of the rollback is ignored so that the caller gets the error that caused it.
        exec("ROLLBACK");
        return result;
    }
    if (auto r = exec("COMMIT"); !r) {
        // A failed commit can leave the transaction open, and the next BEGIN would then fail.
        exec("ROLLBACK");
        return fail(r.error());
    }
    return result;
}

// The version is read under the write lock: when two processes open a new file together, the
// second waits, then finds version 1 and creates nothing.
Result<void> VocabNotebook::ensureSchema()
{
    return inTransaction([&]() -> Result<void> {
        Statement v(m_db, "PRAGMA user_version");
        if (!v.ok() || v.step() != SQLITE_ROW)
            return fail(v.error());
        // A fresh database reports 0, which leads to the creation below.
        const int version = int(v.integer(0));
        if (version == kSchemaVersion)
            return {};
        if (version > kSchemaVersion)
            return fail(QStringLiteral("the notebook was written by a newer version (schema %1)").arg(version));
        for (const char *sql : kSchema) {
            if (auto r = exec(sql); !r)
                return r;
        }
        // The version is part of the same transaction, so a schema that fails halfway is rolled
        // back together with it and the next open starts again from 0.
        return exec("PRAGMA user_version = 1");
    });
}

// Takes a key already made by vocabKey. There are three outcomes: an error, success with an empty
// optional when no row has the key, and success with the entry, so callers test both levels.
Result<std::optional<VocabEntry>> VocabNotebook::findKey(const QString &key) const
{
    Statement s(m_db, selectFrom("WHERE key = ?1").toUtf8().constData());
    if (!s.ok())
        return fail(s.error());
    s.bind(1, key);
    const int rc = s.step();
    if (rc == SQLITE_ROW)
        return entryFrom(s);
    if (rc != SQLITE_DONE)
        return fail(s.error());
    return std::optional<VocabEntry>();
}

Result<std::optional<VocabEntry>> VocabNotebook::find(const QString &word) const
{
    return findKey(vocabKey(word));
}

// Both statements number their parameters alike, with the key as ?16, so one set of bindings
// serves them. An UPDATE that matches no row still succeeds, which is why callers look the key up
// first in the same transaction.
Result<void> VocabNotebook::writeEntry(const QString &key, const VocabEntry &e, bool insert)
{
    const char *sql = insert
        ? "INSERT INTO word (word, form, phonetic, meaning, context, app, added, lookups, due,"
          " last_review, interval, reps, lapses, stability, difficulty, key)"
          " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)"
        : "UPDATE word SET word = ?1, form = ?2, phonetic = ?3, meaning = ?4, context = ?5, app = ?6,"
          " added = ?7, lookups = ?8, due = ?9, last_review = ?10, interval = ?11, reps = ?12,"
          " lapses = ?13, stability = ?14, difficulty = ?15 WHERE key = ?16";
    Statement s(m_db, sql);
    if (!s.ok())
        return fail(s.error());
    s.bind(1, e.word).bind(2, e.form).bind(3, e.phonetic).bind(4, e.meaning).bind(5, e.context).bind(6, e.app);
    s.bind(7, ms(e.added)).bind(8, e.lookups).bind(9, ms(e.due));
    // An invalid time is stored as NULL, which entryFrom turns back into an invalid time.
    if (e.lastReview.isValid())
        s.bind(10, ms(e.lastReview));
    else
        s.bindNull(10);
    s.bind(11, e.intervalDays).bind(12, e.card.reps).bind(13, e.card.lapses);
    s.bind(14, e.card.stability).bind(15, e.card.difficulty).bind(16, key);
    return s.run();
}

Result<VocabEntry> VocabNotebook::save(const Save &in)
{
    const QString word = in.word.trimmed();
    const QString key = vocabKey(word);
    if (key.isEmpty())
        return fail(QStringLiteral("the word is empty"));
    const QDateTime at = in.at.isValid() ? in.at.toUTC() : nowUtc();
    QString form = in.form.trimmed();
    // For word "run" a form "Run" has the same key and says nothing new. Once cleared it counts as
    // not given, so a form already stored stays.
    if (vocabKey(form) == key)
        form.clear();
    return inTransaction([&]() -> Result<VocabEntry> {
        auto found = findKey(key);
        if (!found)
            return fail(found.error());
        const bool insert = !found->has_value();
        VocabEntry e;
        if (insert) {
            e.word = word;
            e.added = at;
            e.due = at;
            // recordLookup also logs words that are not saved yet, and this count picks them up:
            // three logged lookups start the word at 3, none at 1.
            const Result<int> lookups = countOf(m_db, "SELECT count(*) FROM lookup_history WHERE key = ?1", key);
            if (!lookups)
                return fail(lookups.error());
            e.lookups = std::max(1, *lookups);
        } else {
            // A known word keeps its spelling, its added and due times and its review state; the
            // time given in the call is not used for it.
            e = **found;
            e.lookups += 1;
        }
        // Text of nothing but spaces counts as not given and leaves the stored value alone.
        auto take = [](QString &field, const QString &given) {
            if (!given.trimmed().isEmpty())
                field = given.trimmed();
        };
        take(e.form, form);
        take(e.phonetic, in.phonetic);
        take(e.meaning, in.meaning);
        take(e.context, in.context);
        take(e.app, in.app);
        if (auto r = writeEntry(key, e, insert); !r)
            return fail(r.error());
        return e;
    });
}

Result<QList<VocabEntry>> VocabNotebook::list() const
{
    // The id settles the order of words added in the same millisecond.
    Statement s(m_db, selectFrom("ORDER BY added, id").toUtf8().constData());
    if (!s.ok())
        return fail(s.error());
    QList<VocabEntry> out;
    int rc;
    while ((rc = s.step()) == SQLITE_ROW)
        out.append(entryFrom(s));
    // The loop also ends on an error, so a read broken off midway is reported instead of returning
    // a partial list.
    if (rc != SQLITE_DONE)
        return fail(s.error());
    return out;
}

Result<int> VocabNotebook::count() const
{
    return countOf(m_db, "SELECT count(*) FROM word");
}

// Counts changes of date, not spans of 24 hours: a review at 23:00 followed by one at 01:00 is one
// day apart, and two on the same date are zero days apart.
int VocabNotebook::elapsedDays(const VocabEntry &entry, const QDateTime &at)
{
    if (entry.card.reps <= 0 || !entry.lastReview.isValid())
        return 0;
    return int(entry.lastReview.toLocalTime().date().daysTo(at.toLocalTime().date()));
}

// Makes the same scheduler call as review() for grades 1 to 4 and keeps only the interval, with
// grade g at index g - 1.
std::array<int, 4> VocabNotebook::previewIntervals(const VocabEntry &entry, const QDateTime &at)
{
    std::array<int, 4> out{};
    const int elapsed = elapsedDays(entry, at);
    for (int g = 1; g <= 4; ++g)
        out[g - 1] = FsrsScheduler::review(entry.card, Grade(g), elapsed).intervalDays;
    return out;
}

Result<VocabEntry> VocabNotebook::review(const QString &word, Grade grade, const QDateTime &when)
{
    const QString key = vocabKey(word);
    if (key.isEmpty())
        return fail(QStringLiteral("the word is empty"));
    const QDateTime at = when.isValid() ? when.toUTC() : nowUtc();
    return inTransaction([&]() -> Result<VocabEntry> {
        auto found = findKey(key);
        if (!found)
            return fail(found.error());
        if (!found->has_value())
            return fail(QStringLiteral("“%1” is not in the notebook").arg(word.trimmed()));
        VocabEntry e = **found;
        // Checked before anything is written, and against the row as read under the lock. A time
        // equal to the last review is accepted.
        if (e.lastReview.isValid() && at < e.lastReview)
            return fail(QStringLiteral("%1 is before the last review of “%2” (%3)")
                            .arg(isoTime(at), e.word, isoTime(e.lastReview)));
        // The old interval and the elapsed days must be taken before the fields below are
        // overwritten; with lastReview already set to at, the elapsed days would be 0.
        const int lastInterval = e.intervalDays;
        const FsrsOutcome next = FsrsScheduler::review(e.card, grade, elapsedDays(e, at));
        e.card = next.card;
        e.intervalDays = next.intervalDays;
        e.lastReview = at;
        // Keeps the time of day in UTC: a review on 10 March at 18:00 with interval 3 is due on 13
        // March at 18:00. nextDue and dueCount still offer the word from the start of that local
        // day.
        e.due = at.addDays(next.intervalDays);
        if (auto r = writeEntry(key, e, false); !r)
            return fail(r.error());
        // Written in the same transaction as the word, so the log and the review state cannot
        // drift apart if one of the writes fails.
        Statement log(m_db,
                      "INSERT INTO review_log (key, at, grade, interval, last_interval) VALUES (?1, ?2, ?3, ?4, ?5)");
        if (!log.ok())
            return fail(log.error());
        log.bind(1, key).bind(2, ms(at)).bind(3, int(grade)).bind(4, e.intervalDays).bind(5, lastInterval);
        if (auto r = log.run(); !r)
            return fail(r.error());
        return e;
    });
}

Result<void> VocabNotebook::remove(const QString &word)
{
    const QString key = vocabKey(word);
    if (key.isEmpty())
        return fail(QStringLiteral("the word is empty"));
    return inTransaction([&]() -> Result<void> {
        Statement s(m_db, "DELETE FROM word WHERE key = ?1");
        if (!s.ok())
            return fail(s.error());
        s.bind(1, key);
        if (auto r = s.run(); !r)
            return r;
        // A DELETE that matches nothing still succeeds, so only the change count shows a missing
        // word. It belongs to the latest statement and has to be read before another one runs.
        if (sqlite3_changes(m_db) == 0)
            return fail(QStringLiteral("“%1” is not in the notebook").arg(word.trimmed()));
        return {};
    });
}

Result<std::optional<VocabEntry>> VocabNotebook::nextDue(const QDateTime &now) const
{
    // The limit is the end of the day, so a word due at 22:00 is already offered in the morning.
    // Equal due times are settled by id.
    Statement s(m_db, selectFrom("WHERE due < ?1 ORDER BY due, id LIMIT 1").toUtf8().constData());
    if (!s.ok())
        return fail(s.error());
    s.bind(1, endOfLocalDay(now));
    const int rc = s.step();
    if (rc == SQLITE_ROW)
        return entryFrom(s);
    if (rc != SQLITE_DONE)
        return fail(s.error());
    return std::optional<VocabEntry>();
}

Result<int> VocabNotebook::dueCount(const QDateTime &now) const
{
    // Uses the same limit as nextDue, so the count and the word offered agree for the same moment.
    return countOf(m_db, "SELECT count(*) FROM word WHERE due < ?1", endOfLocalDay(now));
}

Result<std::optional<QDateTime>> VocabNotebook::earliestDue() const
{
    // min() over an empty table still gives one row, holding NULL. A missing row is therefore an
    // error, and NULL means that there are no words.
    Statement s(m_db, "SELECT min(due) FROM word");
    if (!s.ok() || s.step() != SQLITE_ROW)
        return fail(s.error());
    if (s.isNull(0))
        return std::optional<QDateTime>();
    return std::optional<QDateTime>(fromMs(s.integer(0)));
}

Result<QList<int>> VocabNotebook::reviewsPerDay(const QDate &first, int days) const
{
    QList<int> out(std::max(days, 0), 0);
    if (days <= 0)
        return out;
    // The range includes its start and leaves out its end. Days are sorted out below by local
    // date: with first on 1 March, an answer on 3 March goes to index 2.
    Statement s(m_db, "SELECT at FROM review_log WHERE at >= ?1 AND at < ?2");
    if (!s.ok())
        return fail(s.error());
    s.bind(1, ms(first.startOfDay())).bind(2, ms(first.addDays(days).startOfDay()));
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
        const qint64 day = first.daysTo(fromMs(s.integer(0)).toLocalTime().date());
        // Guards the index into out, which has exactly days elements.
        if (day >= 0 && day < days)
            ++out[day];
    }
    if (rc != SQLITE_DONE)
        return fail(s.error());
    return out;
}

Result<QList<ReviewLogRow>> VocabNotebook::reviewLog() const
{
    // The join leaves out answers whose word is no longer in the notebook, though reviewsPerDay
    // still counts them. They show up again once a word with the same key is saved.
    Statement s(m_db,
                "SELECT w.word, r.at, r.grade, r.interval, r.last_interval FROM review_log r"
                " JOIN word w ON w.key = r.key ORDER BY r.at, r.id");
    if (!s.ok())
        return fail(s.error());
    QList<ReviewLogRow> out;
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
        const int g = int(s.integer(2));
        // Keeps the cast within grades 1 to 4 whatever number the row holds.
        out.append({s.text(0), fromMs(s.integer(1)), Grade(std::clamp(g, 1, 4)), int(s.integer(3)), int(s.integer(4))});
    }
    if (rc != SQLITE_DONE)
        return fail(s.error());
    return out;
}

Result<void> VocabNotebook::recordLookup(const QString &word, const QString &where, const QDateTime &when)
{
    const QString key = vocabKey(word);
    if (key.isEmpty())
        return fail(QStringLiteral("the word is empty"));
    const QDateTime at = when.isValid() ? when.toUTC() : nowUtc();
    return inTransaction([&]() -> Result<void> {
        Statement s(m_db, "INSERT INTO lookup_history (key, at, source) VALUES (?1, ?2, ?3)");
        if (!s.ok())
            return fail(s.error());
        s.bind(1, key).bind(2, ms(at)).bind(3, where);
        if (auto r = s.run(); !r)
            return r;
        // For a word that is not saved this changes no row and still succeeds; the history row
        // stays, and save() counts it later.
        Statement u(m_db, "UPDATE word SET lookups = lookups + 1 WHERE key = ?1");
        if (!u.ok())
            return fail(u.error());
        u.bind(1, key);
        return u.run();
    });
}

Result<int> VocabNotebook::historyCount(const QString &word) const
{
    return countOf(m_db, "SELECT count(*) FROM lookup_history WHERE key = ?1", vocabKey(word));
}

Result<void> VocabNotebook::clearHistory()
{
    // The lookups already counted in the word rows stay as they are.
    return inTransaction([&]() -> Result<void> { return exec("DELETE FROM lookup_history"); });
}

Result<VocabNotebook::ImportSummary> VocabNotebook::importEntries(const QList<VocabEntry> &entries)
{
    return inTransaction([&]() -> Result<ImportSummary> {
        ImportSummary summary;
        // One moment for the whole import, so entries without a date share it and list() falls
        // back to their ids.
        const QDateTime now = nowUtc();
        for (const VocabEntry &given : entries) {
            const QString key = vocabKey(given.word);
            if (key.isEmpty())
                return fail(QStringLiteral("a word is empty"));
            // Looked up inside the transaction, so a word given twice is inserted first and merged
            // the second time, counting once as added and once as updated.
            auto found = findKey(key);
            if (!found)
                return fail(found.error());
            VocabEntry e = given;
            e.word = given.word.trimmed();
            // Must come before the due time, which may fall back to added. With reviews, a last
            // review on 1 May and interval 6, due becomes 7 May; an interval of 0 is taken as one
            // day.
            if (!e.added.isValid())
                e.added = now;
            if (!e.due.isValid())
                e.due = e.card.reps > 0 && e.lastReview.isValid() ? e.lastReview.addDays(std::max(1, e.intervalDays))
                                                                  : e.added;
            e.lookups = std::max(e.lookups, 1);
            if (found->has_value()) {
                VocabEntry merged = **found;
                for (auto [field, value] : {std::pair{&merged.form, e.form},
                                            {&merged.phonetic, e.phonetic},
                                            {&merged.meaning, e.meaning},
                                            {&merged.context, e.context},
                                            {&merged.app, e.app}}) {
                    if (!value.trimmed().isEmpty())
                        *field = value;
                }
                // The larger count is taken, not the sum, so importing the same list again does
                // not raise it.
                merged.lookups = std::max(merged.lookups, e.lookups);
                // These four belong to one review state and move together; mixing them would pair
                // a card with another card's due date. With equal numbers of reviews the
                // notebook's own state stays.
                if (e.card.reps > merged.card.reps) {
                    merged.card = e.card;
                    merged.due = e.due;
                    merged.lastReview = e.lastReview;
                    merged.intervalDays = e.intervalDays;
                }
                if (auto r = writeEntry(key, merged, false); !r)
                    return fail(r.error());
                ++summary.updated;
            } else {
                if (vocabKey(e.form) == key)
                    e.form.clear();
                if (auto r = writeEntry(key, e, true); !r)
                    return fail(r.error());
                ++summary.added;
            }
        }
        return summary;
    });
}

} // namespace wl
