/*
 * Reads a dictionary from an immutable SQLite file through a pool of connections, each with its
 * statements prepared in advance. A read method takes a Lease, which uses the connection of the
 * thread's ReadScope if there is one, and otherwise borrows from the pool and gives it back at the
 * end of the call. The mutex guards only the pool, since a borrowed connection belongs to one
 * thread at a time. open() checks the schema version before it hands out a database. Except for
 * the views passed by forEachWordById, results are copies that outlive the connection.
 */
#include "engine/DictionaryDatabase.h"

#include "engine/CandidateOrder.h"
#include "engine/DictionarySchema.h"

#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <set>

namespace wl {

namespace {

// Each value is the index of its text in kSql, of its prepared statement in a connection and of
// its bit in the used mask, so a new one must go at the same position here and in kSql.
enum Stmt {
    EnWordByKey,
    EnWordById,
    ZhWordByKey,
    ZhWordById,
    ZhAlias,
    EnPrefix,
    ZhPrefix,
    EnRange,
    ZhRange,
    EnFeature,
    ZhFeature,
    Fuzzy,
    PinyinExact,
    PinyinRange,
    EnKeyById,
    ZhKeyById,
    EnSpellById,
    ZhSpellById,
    StmtCount
};
static_assert(StmtCount <= 32, "the used-statement mask of a connection is 32 bits");

// The queries that return whole words share one column order, which readWord relies on. Chinese
// words have no base or separate spelling, so 0 and NULL fill those columns.
constexpr const char *kSql[StmtCount] = {
    "SELECT id, key, rank, base_id, spell, data FROM en_word WHERE key = ?1",
    "SELECT id, key, rank, base_id, spell, data FROM en_word WHERE id = ?1",
    "SELECT id, key, rank, 0, NULL, data FROM zh_word WHERE key = ?1",
    "SELECT id, key, rank, 0, NULL, data FROM zh_word WHERE id = ?1",
    "SELECT w.id, w.key, w.rank, 0, NULL, w.data FROM zh_alias a JOIN zh_word w ON w.id = a.word_id WHERE a.key = ?1",
    "SELECT ids FROM en_prefix WHERE prefix = ?1",
    "SELECT ids FROM zh_prefix WHERE prefix = ?1",
    "SELECT id, key, rank, base_id FROM en_word WHERE key >= ?1 AND key < ?2 ORDER BY key LIMIT ?3",
    "SELECT id, key, rank, 0 FROM zh_word WHERE key >= ?1 AND key < ?2 ORDER BY key LIMIT ?3",
    "SELECT data FROM en_feature WHERE word_id = ?1 AND kind = ?2",
    "SELECT data FROM zh_feature WHERE word_id = ?1 AND kind = ?2",
    "SELECT word_id FROM en_fuzzy WHERE del = ?1",
    "SELECT word_id FROM zh_pinyin WHERE key = ?1 ORDER BY rank LIMIT ?2",
    "SELECT word_id, rank FROM zh_pinyin WHERE key > ?1 AND key < ?2 LIMIT ?3",
    // Key and rank only: the packed entry (often in overflow pages) is not read.
    "SELECT key, rank FROM en_word WHERE id = ?1",
    "SELECT key, rank FROM zh_word WHERE id = ?1",
    // Spelling and entry only, for lists of words.
    "SELECT spell, key, data FROM en_word WHERE id = ?1",
    "SELECT NULL, key, data FROM zh_word WHERE id = ?1",
};

QByteArrayView columnTextView(sqlite3_stmt *st, int col)
{
    // The text is fetched before its length, as SQLite may convert the value when it is fetched.
    // The view is valid only until the statement is stepped or reset.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
    return QByteArrayView(text, text ? sqlite3_column_bytes(st, col) : 0);
}

QByteArrayView columnBlobView(sqlite3_stmt *st, int col)
{
    // SQLite returns a null pointer for NULL and for a blob of length zero; both become an empty
    // view.
    const auto *blob = static_cast<const char *>(sqlite3_column_blob(st, col));
    return QByteArrayView(blob, blob ? sqlite3_column_bytes(st, col) : 0);
}

QString columnText(sqlite3_stmt *st, int col)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, col)),
                             sqlite3_column_bytes(st, col));
}

QByteArray columnBlob(sqlite3_stmt *st, int col)
{
    // This constructor copies the bytes, so the result survives the reset of the statement.
    return QByteArray(static_cast<const char *>(sqlite3_column_blob(st, col)), sqlite3_column_bytes(st, col));
}

} // namespace

struct DictionaryDatabase::Connection {
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmts[StmtCount] = {};
    sqlite3_stmt *begin = nullptr;
    sqlite3_stmt *commit = nullptr;
    uint32_t used = 0; // statements stepped since they were last reset by the lease or scope
    ~Connection()
    {
        // Statements go before the connection, because sqlite3_close refuses to close one that
        // still has them. Null pointers are accepted by these calls, so a connection that failed
        // halfway through connect() is released here too.
        for (sqlite3_stmt *s : stmts)
            sqlite3_finalize(s);
        sqlite3_finalize(begin);
        sqlite3_finalize(commit);
        sqlite3_close(db);
    }
    // A statement ready to bind: reset from its last use.
    sqlite3_stmt *get(Stmt s)
    {
        // Asking for a statement again ends its previous read, so a caller must be done with its
        // rows and views by then. Statements with a clear bit are already reset and skip the work.
        if (used & (1u << s)) {
            sqlite3_reset(stmts[s]);
            sqlite3_clear_bindings(stmts[s]);
        }
        used |= 1u << s;
        return stmts[s];
    }
    // Ends the read of every statement used (the others are already reset).
    void resetUsed()
    {
        for (int s = 0; s < StmtCount; ++s) {
            if (used & (1u << s)) {
                sqlite3_reset(stmts[s]);
                sqlite3_clear_bindings(stmts[s]);
            }
        }
        // Cleared so that the next borrower starts with every statement counted as reset.
        used = 0;
    }
    // Runs a statement without results (BEGIN, COMMIT).
    bool run(sqlite3_stmt *st)
    {
        // A null statement, left by a failed prepare, counts as not run.
        const bool done = st && sqlite3_step(st) == SQLITE_DONE;
        if (st)
            sqlite3_reset(st);
        return done;
    }
};

namespace {
// The innermost read scope of this thread (each links to the one it is nested in).
thread_local DictionaryDatabase::ReadScope *t_scope = nullptr;
} // namespace

DictionaryDatabase::Connection *DictionaryDatabase::scopedConnection(const DictionaryDatabase &db)
{
    // A thread can hold scopes on several databases at once, so the search goes outwards until one
    // belongs to this database.
    for (ReadScope *s = t_scope; s; s = s->m_outer) {
        if (s->m_db == &db)
            return s->m_conn.get();
    }
    return nullptr;
}

std::unique_ptr<DictionaryDatabase::Connection> DictionaryDatabase::takeIdle() const
{
    {
        // The lock covers only the pool; it is released before a new connection is opened below,
        // so that slow work does not hold up other threads.
        std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            // The connection returned last is taken first.
            std::unique_ptr<Connection> conn = std::move(m_idle.back());
            m_idle.pop_back();
            return conn;
        }
    }
    QString error;
    return connect(&error); // the file opened before, so this only fails on exhaustion
}

void DictionaryDatabase::putIdle(std::unique_ptr<Connection> conn) const
{
    std::lock_guard lock(m_mutex);
    // No limit is applied here, so the pool grows to as many connections as were in use at the
    // same time.
    m_idle.push_back(std::move(conn));
}

DictionaryDatabase::ReadScope::ReadScope(const DictionaryDatabase &db)
{
    // m_db stays unset in a nested scope, which tells the destructor that there is nothing to end.
    if (scopedConnection(db))
        return; // nested: the outer scope's connection serves
    m_conn = db.takeIdle();
    // Without a connection the scope is not registered, and each call inside it tries to borrow
    // its own.
    if (!m_conn)
        return;
    // A failed BEGIN leaves each statement its own read, as without a scope.
    m_conn->run(m_conn->begin);
    // Registered only now that it holds a connection, so scopedConnection never finds a scope
    // without one.
    m_db = &db;
    m_outer = t_scope;
    t_scope = this;
}

DictionaryDatabase::ReadScope::~ReadScope()
{
    if (!m_db)
        return;
    // Restoring the outer scope assumes that scopes end on their own thread in the reverse order
    // of their creation, as local variables do.
    t_scope = m_outer;
    // Statements are reset before COMMIT, because an unfinished SELECT would keep the read
    // transaction open.
    m_conn->resetUsed();
    // Autocommit is off only inside a transaction, so COMMIT is skipped when BEGIN failed.
    if (sqlite3_get_autocommit(m_conn->db) == 0)
        m_conn->run(m_conn->commit);
    m_db->putIdle(std::move(m_conn));
}

// Borrows a connection for one call: the thread's read scope's, or one from the pool,
// returned afterwards.
class DictionaryDatabase::Lease
{
public:
    explicit Lease(const DictionaryDatabase &db)
        : m_db(db)
        , m_conn(scopedConnection(db))
    {
        // m_owned is filled only for a connection from the pool, and so records whether the
        // destructor has to give one back. If none can be opened both stay null and the lease
        // tests false.
        if (!m_conn) {
            m_owned = db.takeIdle();
            m_conn = m_owned.get();
        }
    }
    ~Lease()
    {
        if (!m_owned)
            return; // the scope's: its statements are reset when they are used next or the scope ends
        // Reset before it goes back, so that an idle connection holds no open read.
        m_owned->resetUsed();
        m_db.putIdle(std::move(m_owned));
    }
    Connection *operator->() const { return m_conn; }
    explicit operator bool() const { return m_conn != nullptr; }

private:
    const DictionaryDatabase &m_db;
    Connection *m_conn = nullptr;
    std::unique_ptr<Connection> m_owned;
};

namespace {
std::atomic<qint64> g_mappedBytes{DictionaryDatabase::kDefaultMappedBytes};
} // namespace

void DictionaryDatabase::setMappedBytes(qint64 bytes)
{
    // SQLite takes a negative mmap_size as a return to its default, so negative values become 0,
    // which turns mapping off. connect() reads the value, so connections already open keep theirs.
    g_mappedBytes.store(std::max<qint64>(0, bytes));
}

qint64 DictionaryDatabase::mappedBytes()
{
    return g_mappedBytes.load();
}

DictionaryDatabase::DictionaryDatabase(QString path)
    : m_path(std::move(path))
{
}
DictionaryDatabase::~DictionaryDatabase() = default;

std::unique_ptr<DictionaryDatabase::Connection> DictionaryDatabase::connect(QString *error) const
{
    auto conn = std::make_unique<Connection>();
    // The file never changes while it is open: "immutable" spares the file locks and change
    // checks SQLite would otherwise make around every statement.
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(m_path).absoluteFilePath()).toEncoded() + "?immutable=1";
    // The URI flag is needed for the "immutable" parameter to be read. NOMUTEX drops SQLite's own
    // locking of the connection, which requires that no two threads use it at once; leases and
    // scopes see to that.
    const int rc = sqlite3_open_v2(uri.constData(), &conn->db,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
    // SQLite usually sets the handle even when opening fails, so the message can come from it, and
    // the Connection destructor closes it.
    if (rc != SQLITE_OK) {
        *error = QString::fromUtf8(conn->db ? sqlite3_errmsg(conn->db) : sqlite3_errstr(rc));
        return nullptr;
    }
    // Pages come from the shared file mapping, when there is one, instead of a private cache
    // per connection.
    const QByteArray pragmas =
        "PRAGMA mmap_size=" + QByteArray::number(mappedBytes()) + "; PRAGMA cache_size=-512; PRAGMA query_only=1";
    // A negative cache_size is in KiB, so each connection keeps up to 512 KiB of pages.
    sqlite3_exec(conn->db, pragmas.constData(), nullptr, nullptr, nullptr);
    for (int s = 0; s < StmtCount; ++s) {
        // Preparing everything now makes a file without one of the tables fail here rather than at
        // a later lookup. The persistent flag tells SQLite that the statements will be kept for
        // long.
        if (sqlite3_prepare_v3(conn->db, kSql[s], -1, SQLITE_PREPARE_PERSISTENT, &conn->stmts[s], nullptr)
            != SQLITE_OK) {
            *error = QString::fromUtf8(sqlite3_errmsg(conn->db));
            return nullptr;
        }
    }
    // A read scope's transaction (a failure leaves scopes without one).
    sqlite3_prepare_v3(conn->db, "BEGIN", -1, SQLITE_PREPARE_PERSISTENT, &conn->begin, nullptr);
    sqlite3_prepare_v3(conn->db, "COMMIT", -1, SQLITE_PREPARE_PERSISTENT, &conn->commit, nullptr);
    return conn;
}

Result<std::unique_ptr<DictionaryDatabase>> DictionaryDatabase::open(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("找不到词典文件 %1").arg(path));
    // std::make_unique cannot be used because the constructor is not public.
    std::unique_ptr<DictionaryDatabase> db(new DictionaryDatabase(path));
    QString error;
    auto conn = db->connect(&error);
    if (!conn)
        return fail(QStringLiteral("无法打开词典文件 %1：%2").arg(path, error));
    sqlite3_stmt *st = nullptr;
    // Stays -1 if the version cannot be read, which then fails the comparison below.
    int version = -1;
    if (sqlite3_prepare_v2(conn->db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int(st, 0);
    // Finalized before the version check, since a return there closes the connection, and that
    // needs all its statements gone.
    sqlite3_finalize(st);
    if (version != dictschema::kVersion)
        return fail(QStringLiteral("词典文件 %1 的版本为 %2，需要版本 %3，请重新构建词典")
                        .arg(path)
                        .arg(version)
                        .arg(dictschema::kVersion));
    // The connection used for the checks becomes the first of the pool. No lock is needed while no
    // other thread knows the database.
    db->m_idle.push_back(std::move(conn));
    return db;
}

namespace {

std::optional<WordRow> readWord(sqlite3_stmt *st)
{
    // No row and a failed read both give nullopt; callers cannot tell them apart.
    if (sqlite3_step(st) != SQLITE_ROW)
        return std::nullopt;
    WordRow row;
    row.id = uint32_t(sqlite3_column_int64(st, 0));
    row.key = columnText(st, 1);
    row.rank = sqlite3_column_int64(st, 2);
    row.baseId = uint32_t(sqlite3_column_int64(st, 3));
    // NULL means that the word is spelled like its key.
    row.spell = sqlite3_column_type(st, 4) == SQLITE_NULL ? row.key : columnText(st, 4);
    row.data = columnBlob(st, 5);
    return row;
}

void bindText(sqlite3_stmt *st, int i, const QByteArray &utf8)
{
    // SQLITE_TRANSIENT makes SQLite copy the text at once, which is needed because callers pass
    // temporaries that are gone before the statement is stepped.
    sqlite3_bind_text(st, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

} // namespace

std::optional<WordRow> DictionaryDatabase::word(Language lang, const QString &key) const
{
    Lease c(*this);
    if (!c)
        return std::nullopt;
    sqlite3_stmt *st = c->get(lang == Language::English ? EnWordByKey : ZhWordByKey);
    bindText(st, 1, key.toUtf8());
    // The row is copied out before the lease ends and resets the statement.
    return readWord(st);
}

std::optional<WordRow> DictionaryDatabase::wordById(Language lang, uint32_t id) const
{
    Lease c(*this);
    if (!c)
        return std::nullopt;
    sqlite3_stmt *st = c->get(lang == Language::English ? EnWordById : ZhWordById);
    sqlite3_bind_int64(st, 1, id);
    return readWord(st);
}

std::vector<WordRow> DictionaryDatabase::wordsById(Language lang, const std::vector<uint32_t> &ids) const
{
    Lease c(*this);
    std::vector<WordRow> out;
    if (!c)
        return out;
    out.reserve(ids.size());
    const Stmt stmt = lang == Language::English ? EnWordById : ZhWordById;
    for (uint32_t id : ids) {
        sqlite3_stmt *st = c->get(stmt);
        sqlite3_bind_int64(st, 1, id);
        // Ids without an entry are left out, so positions in the result need not match those in
        // ids.
        if (auto row = readWord(st))
            out.push_back(std::move(*row));
    }
    return out;
}

void DictionaryDatabase::forEachWordById(Language lang, const std::vector<uint32_t> &ids,
                                         const std::function<void(const WordView &)> &visit) const
{
    Lease c(*this);
    if (!c)
        return;
    const Stmt stmt = lang == Language::English ? EnSpellById : ZhSpellById;
    for (uint32_t id : ids) {
        sqlite3_stmt *st = c->get(stmt);
        sqlite3_bind_int64(st, 1, id);
        if (sqlite3_step(st) != SQLITE_ROW)
            continue;
        WordView word;
        word.id = id;
        word.spell = sqlite3_column_type(st, 0) == SQLITE_NULL ? columnTextView(st, 1) : columnTextView(st, 0);
        word.data = columnBlobView(st, 2);
        // The views last until the statement is used again. Within a read scope the callback must
        // therefore not start another walk over words of the same language while it needs them, as
        // that would reset this very statement.
        visit(word);
    }
}

std::optional<WordRow> DictionaryDatabase::chineseAlias(const QString &key) const
{
    Lease c(*this);
    if (!c)
        return std::nullopt;
    sqlite3_stmt *st = c->get(ZhAlias);
    bindText(st, 1, key.toUtf8());
    return readWord(st);
}

std::vector<uint32_t> DictionaryDatabase::completions(Language lang, const QString &prefix, size_t limit) const
{
    Lease c(*this);
    if (!c || prefix.isEmpty())
        return {};
    const QByteArray utf8 = prefix.toUtf8();
    sqlite3_stmt *st = c->get(lang == Language::English ? EnPrefix : ZhPrefix);
    bindText(st, 1, utf8);
    // A prefix with a stored list is answered from it in the stored order, cut to the limit,
    // without reading any headword.
    if (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<uint32_t> ids = decodeIds(columnBlob(st, 0));
        if (ids.size() > limit)
            ids.resize(limit);
        return ids;
    }
    // Few headwords have this prefix: read them all (bounded) and order them here.
    st = c->get(lang == Language::English ? EnRange : ZhRange);
    bindText(st, 1, utf8);
    bindText(st, 2, utf8 + char(0xFF)); // above every key that starts with the prefix
    // Rows come in key order, so when the limit is reached it is the last keys that are missing.
    sqlite3_bind_int(st, 3, dictschema::kPrefixScanLimit + 1);
    std::vector<PrefixMatch> matches;
    std::vector<uint32_t> bases;
    std::set<uint32_t> ids;
    while (sqlite3_step(st) == SQLITE_ROW) {
        PrefixMatch m;
        m.id = uint32_t(sqlite3_column_int64(st, 0));
        m.key = columnText(st, 1);
        m.rank = sqlite3_column_int64(st, 2);
        matches.push_back(std::move(m));
        bases.push_back(uint32_t(sqlite3_column_int64(st, 3)));
        ids.insert(matches.back().id);
    }
    // A second pass, because a base can sort after its form: for "ma", "made" is read before
    // "make". With "make" as its base it is marked here, but for "mad" it is not, as "make" is no
    // match then.
    for (size_t i = 0; i < matches.size(); ++i)
        matches[i].formOfMatch = bases[i] != 0 && ids.contains(bases[i]);
    return orderCompletions(std::move(matches), prefix, limit);
}

std::optional<QByteArray> DictionaryDatabase::feature(Language lang, uint32_t wordId, int kind) const
{
    Lease c(*this);
    if (!c)
        return std::nullopt;
    sqlite3_stmt *st = c->get(lang == Language::English ? EnFeature : ZhFeature);
    sqlite3_bind_int64(st, 1, wordId);
    sqlite3_bind_int(st, 2, kind);
    // nullopt means no row, while a row with empty data gives an empty array.
    // DictionaryAnswers::english relies on this to tell whether a word has forms.
    if (sqlite3_step(st) != SQLITE_ROW)
        return std::nullopt;
    return columnBlob(st, 0);
}

std::vector<uint32_t> DictionaryDatabase::fuzzyIds(const QString &deletion) const
{
    Lease c(*this);
    std::vector<uint32_t> out;
    if (!c)
        return out;
    sqlite3_stmt *st = c->get(Fuzzy);
    bindText(st, 1, deletion.toUtf8());
    // Ids come in the order SQLite finds them; this overload does not sort them.
    while (sqlite3_step(st) == SQLITE_ROW)
        out.push_back(uint32_t(sqlite3_column_int64(st, 0)));
    return out;
}

std::vector<uint32_t> DictionaryDatabase::fuzzyIds(const QStringList &deletions) const
{
    Lease c(*this);
    std::vector<uint32_t> out;
    if (!c)
        return out;
    for (const QString &deletion : deletions) {
        sqlite3_stmt *st = c->get(Fuzzy);
        bindText(st, 1, deletion.toUtf8());
        while (sqlite3_step(st) == SQLITE_ROW)
            out.push_back(uint32_t(sqlite3_column_int64(st, 0)));
    }
    // Several deletions can lead to the same word, and std::unique removes only neighbours, so the
    // ids are sorted first: 7, 3, 7 becomes 3, 7.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<WordKey> DictionaryDatabase::wordKeys(Language lang, const std::vector<uint32_t> &ids) const
{
    Lease c(*this);
    std::vector<WordKey> out;
    if (!c)
        return out;
    out.reserve(ids.size());
    const Stmt stmt = lang == Language::English ? EnKeyById : ZhKeyById;
    for (uint32_t id : ids) {
        sqlite3_stmt *st = c->get(stmt);
        sqlite3_bind_int64(st, 1, id);
        // Ids without an entry are skipped, which is why each result carries its own id.
        if (sqlite3_step(st) == SQLITE_ROW)
            out.push_back({id, columnText(st, 0), sqlite3_column_int64(st, 1)});
    }
    return out;
}

std::vector<uint32_t> DictionaryDatabase::pinyinMatches(const QString &key, size_t limit) const
{
    Lease c(*this);
    std::vector<uint32_t> out;
    if (!c || key.isEmpty() || limit == 0)
        return out;
    const QByteArray utf8 = key.toUtf8();
    sqlite3_stmt *st = c->get(PinyinExact);
    bindText(st, 1, utf8);
    sqlite3_bind_int64(st, 2, sqlite3_int64(limit));
    while (sqlite3_step(st) == SQLITE_ROW)
        out.push_back(uint32_t(sqlite3_column_int64(st, 0)));
    // Exact matches come first; when they fill the limit the longer keys are not read.
    if (out.size() >= limit)
        return out;
    // Longer words typed so far: a bounded read in key order, the most frequent of it first.
    st = c->get(PinyinRange);
    // The range starts strictly above the key, so its exact matches are not read twice.
    bindText(st, 1, utf8);
    bindText(st, 2, utf8 + char(0x7F)); // keys are lower-case ASCII
    sqlite3_bind_int(st, 3, kPinyinScanLimit);
    std::vector<std::pair<int64_t, uint32_t>> longer;
    while (sqlite3_step(st) == SQLITE_ROW)
        longer.emplace_back(sqlite3_column_int64(st, 1), uint32_t(sqlite3_column_int64(st, 0)));
    // Pairs compare by rank first and then by id, so the lowest rank leads and equal ranks keep a
    // fixed order.
    std::sort(longer.begin(), longer.end());
    for (const auto &[rank, id] : longer) {
        if (out.size() >= limit)
            break;
        // A word can have more than one pinyin row, so an id already listed is passed over. The
        // search is linear, but the list never exceeds the limit.
        if (std::find(out.begin(), out.end(), id) == out.end())
            out.push_back(id);
    }
    return out;
}

std::vector<uint32_t> decodeIds(const QByteArray &blob)
{
    std::vector<uint32_t> ids;
    // One to three bytes left over at the end are ignored.
    for (qsizetype i = 0; i + 4 <= blob.size(); i += 4) {
        uint32_t id = 0;
        // The lowest byte comes first on every platform: 2A 01 00 00 gives 42 + 256 = 298. The
        // cast to unsigned char matters where char is signed, as a byte of 0x80 or more would
        // otherwise set all the higher bits.
        for (int b = 0; b < 4; ++b)
            id |= uint32_t(static_cast<unsigned char>(blob[i + b])) << (8 * b);
        ids.push_back(id);
    }
    return ids;
}

} // namespace wl
