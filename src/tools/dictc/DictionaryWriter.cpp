/*
 * Turns a finished CompiledDictionary into a SQLite file in one bulk load. writeDictionary opens
 * the database through Db, creates the tables from dictschema and inserts the lists inside a
 * single transaction, each through a Stmt that is prepared once and reused for its rows. Word ids
 * come from list positions, so the lists must already be in their final order. The first failing
 * step ends the run with a message in `error`; the version is stamped and the file compacted only
 * after COMMIT.
 */
#include "tools/dictc/CompiledDictionary.h"

#include "engine/DictionarySchema.h"

#include <QFile>

#include <sqlite3.h>

namespace wl::dictc {
namespace {

class Db
{
public:
    // Statements have to be finalized before this runs, since sqlite3_close refuses a connection
    // that still has some. A null handle is accepted.
    ~Db() { sqlite3_close(m_db); }
    bool open(const QString &path)
    {
        // SQLite can hand back a handle even when opening fails; it lands in m_db either way, so
        // the destructor releases it.
        return sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
            == SQLITE_OK;
    }
    bool exec(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    sqlite3_stmt *prepare(const char *sql)
    {
        // Stays null when the SQL does not compile. Stepping a null statement gives SQLITE_MISUSE,
        // so Stmt::step then returns false at the first row.
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr);
        return st;
    }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

private:
    sqlite3 *m_db = nullptr;
};

// Owns a prepared statement and reuses it row by row: bind the parameters, counted from 1, then
// call step. Copying a Stmt would finalize the same statement twice.
struct Stmt {
    sqlite3_stmt *st;
    ~Stmt() { sqlite3_finalize(st); }
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. The QString overload depends
    // on that, as its UTF-8 buffer is gone once it returns.
    void text(int i, const std::string &s) { sqlite3_bind_text(st, i, s.data(), int(s.size()), SQLITE_TRANSIENT); }
    void text(int i, const QByteArray &s) { sqlite3_bind_text(st, i, s.constData(), int(s.size()), SQLITE_TRANSIENT); }
    void text(int i, const QString &s) { text(i, s.toUtf8()); }
    void blob(int i, const QByteArray &b) { sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT); }
    void integer(int i, int64_t v) { sqlite3_bind_int64(st, i, v); }
    void null(int i) { sqlite3_bind_null(st, i); }
    bool step()
    {
        // An INSERT yields no rows, so success is SQLITE_DONE. The result is kept before the reset
        // that allows new bindings, and clearing sets the parameters to NULL so that no value
        // carries over to the next row.
        const bool ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return ok;
    }
};

} // namespace

// After a false return the file may hold part of the data: with the journal off, there is nothing
// to roll back from.
bool writeDictionary(const CompiledDictionary &dict, const QString &path, QString *error)
{
    // Opening would reuse an existing file along with its tables, so the old one goes first.
    QFile::remove(path);
    // Declared ahead of the statements, so it is destroyed after them on each return path.
    Db db;
    if (!db.open(path)) {
        *error = QStringLiteral("cannot create %1").arg(path);
        return false;
    }
    auto failed = [&](const char *what) {
        *error = QStringLiteral("%1: %2").arg(QLatin1String(what), db.error());
        return false;
    };
    // The page size takes effect only while the database is empty, and the journal and synchronous
    // modes cannot change inside a transaction, so BEGIN comes last.
    if (!db.exec("PRAGMA page_size=4096; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                 " PRAGMA locking_mode=EXCLUSIVE; BEGIN"))
        return failed("setup");
    for (const char *sql : dictschema::kCreateStatements) {
        if (!db.exec(sql))
            return failed("schema");
    }
    {
        Stmt st{db.prepare("INSERT INTO meta(key, value) VALUES (?1, ?2)")};
        for (const auto &[k, v] : dict.meta) {
            st.text(1, k);
            st.text(2, v);
            if (!st.step())
                return failed("meta");
        }
    }
    auto writeWords = [&](const std::vector<CompiledWord> &words, bool english) {
        // Both statements take the packed entry as ?6, so one binding serves both tables. SQLite
        // numbers parameters up to the highest one used, which keeps index 6 valid in the Chinese
        // statement without ?4 and ?5.
        Stmt st{db.prepare(english
                               ? "INSERT INTO en_word(id, key, rank, base_id, spell, data) VALUES (?1,?2,?3,?4,?5,?6)"
                               : "INSERT INTO zh_word(id, key, rank, data) VALUES (?1,?2,?3,?6)")};
        for (size_t i = 0; i < words.size(); ++i) {
            const CompiledWord &w = words[i];
            // Position 0 becomes id 1. The base is a position too, so base 0 is stored as base_id
            // 1, and -1 as NULL.
            st.integer(1, int64_t(i + 1));
            st.text(2, w.key);
            st.integer(3, w.rank);
            if (english) {
                if (w.base >= 0)
                    st.integer(4, w.base + 1);
                else
                    st.null(4);
                if (w.spell.isEmpty())
                    st.null(5);
                else
                    st.text(5, w.spell);
            }
            st.blob(6, w.data);
            if (!st.step())
                return false;
        }
        return true;
    };
    auto writePrefixes = [&](const char *sql, const std::vector<std::pair<std::string, QByteArray>> &rows) {
        Stmt st{db.prepare(sql)};
        for (const auto &[prefix, ids] : rows) {
            st.text(1, prefix);
            st.blob(2, ids);
            if (!st.step())
                return false;
        }
        return true;
    };
    auto writePairs = [&](const char *sql, const std::vector<std::pair<std::string, uint32_t>> &rows) {
        Stmt st{db.prepare(sql)};
        for (const auto &[key, id] : rows) {
            st.text(1, key);
            st.integer(2, id);
            if (!st.step())
                return false;
        }
        return true;
    };
    if (!writeWords(dict.english, true))
        return failed("en_word");
    if (!writePrefixes("INSERT INTO en_prefix(prefix, ids) VALUES (?1, ?2)", dict.englishPrefixes))
        return failed("en_prefix");
    auto writeFeatures = [&](const char *sql, const std::vector<CompiledFeature> &rows) {
        Stmt st{db.prepare(sql)};
        for (const CompiledFeature &f : rows) {
            // Already an id, not a position, so nothing is added here.
            st.integer(1, f.wordId);
            st.integer(2, f.kind);
            st.blob(3, f.data);
            if (!st.step())
                return false;
        }
        return true;
    };
    if (!writeFeatures("INSERT INTO en_feature(word_id, kind, data) VALUES (?1, ?2, ?3)", dict.features))
        return failed("en_feature");
    if (!writePairs("INSERT INTO en_fuzzy(del, word_id) VALUES (?1, ?2)", dict.fuzzy))
        return failed("en_fuzzy");
    if (!writeWords(dict.chinese, false))
        return failed("zh_word");
    if (!writePairs("INSERT INTO zh_alias(key, word_id) VALUES (?1, ?2)", dict.chineseAliases))
        return failed("zh_alias");
    if (!writePrefixes("INSERT INTO zh_prefix(prefix, ids) VALUES (?1, ?2)", dict.chinesePrefixes))
        return failed("zh_prefix");
    if (!writeFeatures("INSERT INTO zh_feature(word_id, kind, data) VALUES (?1, ?2, ?3)", dict.chineseFeatures))
        return failed("zh_feature");
    {
        Stmt st{db.prepare("INSERT INTO zh_pinyin(key, rank, word_id) VALUES (?1, ?2, ?3)")};
        for (const CompiledDictionary::Pinyin &p : dict.chinesePinyin) {
            st.text(1, p.key);
            st.integer(2, p.rank);
            st.integer(3, p.wordId);
            if (!st.step())
                return failed("zh_pinyin");
        }
    }
    const QByteArray version = "PRAGMA user_version=" + QByteArray::number(dictschema::kVersion);
    // VACUUM cannot run inside a transaction, so COMMIT has to come before it.
    if (!db.exec("COMMIT") || !db.exec(version.constData()) || !db.exec("VACUUM"))
        return failed("finish");
    return true;
}

} // namespace wl::dictc
