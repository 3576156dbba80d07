#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace wl {

enum class Language { English, Chinese };

// One headword row.
struct WordRow {
    uint32_t id = 0;
    QString key;
    int64_t rank = 0;
    uint32_t baseId = 0; // English: the headword this is a form of, 0 for none
    QString spell;       // the headword as written
    QByteArray data;     // packed entry (PackedEntry.h)
};

// A headword's spelling and packed entry as stored, read in place: valid only during the
// call that passes it.
struct WordView {
    uint32_t id = 0;
    QByteArrayView spell; // the headword as written, UTF-8
    QByteArrayView data;  // packed entry (PackedEntry.h)
};

// A headword's key and rank, without its entry.
struct WordKey {
    uint32_t id = 0;
    QString key;
    int64_t rank = 0;
};

// Read-only access to the compiled dictionary (DictionarySchema.h).
// Thread: every method may be called from any thread at once; each call borrows one of a
// small pool of SQLite connections for its duration. Open once; the file is never written.
class DictionaryDatabase
{
    struct Connection;

public:
    ~DictionaryDatabase();

    // Opens the file and checks its schema version.
    static Result<std::unique_ptr<DictionaryDatabase>> open(const QString &path);

    // How much of the file connections opened from now on map into memory (0: none; pages
    // are then read through each connection's small page cache, backed by the OS file
    // cache). Mapped pages count in the process's resident memory once touched; read pages
    // do not stay there. Process-wide; any thread.
    static void setMappedBytes(qint64 bytes);
    static qint64 mappedBytes();
    static constexpr qint64 kDefaultMappedBytes = 512ll * 1024 * 1024;

    std::optional<WordRow> word(Language lang, const QString &key) const;
    std::optional<WordRow> wordById(Language lang, uint32_t id) const;
    // The rows of the ids that exist, in the order given (one connection).
    std::vector<WordRow> wordsById(Language lang, const std::vector<uint32_t> &ids) const;
    // The spelling and entry of each id that exists, in the order given, without copies.
    void forEachWordById(Language lang, const std::vector<uint32_t> &ids,
                         const std::function<void(const WordView &)> &visit) const;
    // Chinese: the simplified headword of a traditional spelling.
    std::optional<WordRow> chineseAlias(const QString &key) const;
    // Completion ids for a prefix: the precomputed list, or a short ordered read of the key
    // index when the prefix matches few headwords.
    std::vector<uint32_t> completions(Language lang, const QString &prefix, size_t limit) const;
    // A word feature (dictschema::Feature); Chinese words have Related and Antonym only.
    std::optional<QByteArray> feature(Language lang, uint32_t wordId, int kind) const;
    std::vector<uint32_t> fuzzyIds(const QString &deletion) const;
    // The ids of every deletion key given, each once, in ascending order (one connection).
    std::vector<uint32_t> fuzzyIds(const QStringList &deletions) const;
    // Key and rank of each id that exists, in the order given (one connection; the entries
    // themselves are not read).
    std::vector<WordKey> wordKeys(Language lang, const std::vector<uint32_t> &ids) const;
    // Chinese words for typed pinyin (pinyinKey): those spelt exactly so, most frequent first,
    // then the most frequent of the first kPinyinScanLimit keys that continue it.
    std::vector<uint32_t> pinyinMatches(const QString &key, size_t limit) const;
    static constexpr int kPinyinScanLimit = 400;

    // While a ReadScope lives, every call this thread makes on the database uses one
    // connection and one read transaction: the dozen statements of a lookup then skip
    // borrowing a connection and starting and ending a read each. Scopes nest (the inner one
    // does nothing); one thread's scope does not affect other threads.
    class ReadScope
    {
    public:
        explicit ReadScope(const DictionaryDatabase &db);
        ~ReadScope();
        ReadScope(const ReadScope &) = delete;
        ReadScope &operator=(const ReadScope &) = delete;

    private:
        friend class DictionaryDatabase;
        const DictionaryDatabase *m_db = nullptr; // null: nested, or no connection
        std::unique_ptr<Connection> m_conn;
        ReadScope *m_outer = nullptr;
    };

private:
    class Lease;
    // The connection of this thread's innermost ReadScope on `db`, or null.
    static Connection *scopedConnection(const DictionaryDatabase &db);
    std::unique_ptr<Connection> takeIdle() const;
    void putIdle(std::unique_ptr<Connection> conn) const;
    explicit DictionaryDatabase(QString path);
    std::unique_ptr<Connection> connect(QString *error) const;

    QString m_path;
    mutable std::mutex m_mutex;
    mutable std::vector<std::unique_ptr<Connection>> m_idle;
};

// Decodes a blob of little-endian 32-bit ids.
std::vector<uint32_t> decodeIds(const QByteArray &blob);

} // namespace wl
