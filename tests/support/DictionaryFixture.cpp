/*
 * Turns the words and features collected in memory into an SQLite file for lookup tests. write()
 * creates the tables, sorts both word lists and numbers the words by sorted position, so the
 * key-to-id maps are complete before a row refers to another word. Rows then go in through Insert,
 * whose binding calls chain and end in run(). English and Chinese ids are separate sequences, both
 * starting at 1.
 */
#include "support/DictionaryFixture.h"

#include "engine/LookupKey.h"
#include "engine/SpellingKeys.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

namespace wl::test {
namespace {

// Must directly follow the call it checks, because a later call on db can replace the message
// thrown here.
void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// One prepared statement reused for many rows: bind by position, counting from 1, then run(). If
// preparing fails, the constructor throws with st still null.
struct Insert {
    sqlite3 *db;
    sqlite3_stmt *st = nullptr;
    Insert(sqlite3 *d, const char *sql)
        : db(d)
    {
        check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db);
    }
    ~Insert() { sqlite3_finalize(st); }
    Insert &text(int i, const QString &s)
    {
        // b dies on return, before the statement runs, so SQLITE_TRANSIENT is needed to make
        // SQLite copy the bytes.
        const QByteArray b = s.toUtf8();
        sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Insert &blob(int i, const QByteArray &b)
    {
        sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Insert &integer(int i, qint64 v)
    {
        sqlite3_bind_int64(st, i, v);
        return *this;
    }
    void run()
    {
        check(sqlite3_step(st), db);
        // A reset keeps the bound values. Clearing them makes parameters the next row leaves out
        // NULL; otherwise a word without a base would inherit base_id from an earlier one.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

// Four bytes per id, lowest byte first: 258 (0x102) becomes 02 01 00 00. Higher bits are dropped,
// and an empty list gives an empty blob.
QByteArray idBlob(const QList<qint64> &ids)
{
    QByteArray b;
    for (qint64 id : ids) {
        for (int k = 0; k < 4; ++k)
            b.append(char((id >> (8 * k)) & 0xFF));
    }
    return b;
}

} // namespace

QString DictionaryFixture::write()
{
    // QTemporaryDir removes its folder on destruction, so the returned path is good only while the
    // fixture lives.
    const QString path = m_dir.filePath(QStringLiteral("fixture.sqlite"));
    sqlite3 *db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db);
    for (const char *sql : dictschema::kCreateStatements)
        check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db);

    // QString's own order goes by UTF-16 units and differs from byte order: U+20000 sorts before
    // U+FF01 there, but after it in UTF-8.
    auto utf8Less = [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); };
    std::sort(m_english.begin(), m_english.end(),
              [&](const English &a, const English &b) { return utf8Less(lookupKey(a.spell), lookupKey(b.spell)); });
    std::sort(m_chinese.begin(), m_chinese.end(),
              [&](const Chinese &a, const Chinese &b) { return utf8Less(a.simplified, b.simplified); });
    // The insert loops below recompute ids as index + 1, so the lists must keep their order from
    // here on. value() gives 0 for an unknown key, an id no word row has.
    QMap<QString, qint64> enId, zhId;
    for (qsizetype i = 0; i < m_english.size(); ++i)
        enId[lookupKey(m_english[i].spell)] = i + 1;
    for (qsizetype i = 0; i < m_chinese.size(); ++i)
        zhId[m_chinese[i].simplified] = i + 1;

    Insert en(db, "INSERT INTO en_word(id, key, rank, base_id, spell, data) VALUES (?1,?2,?3,?4,?5,?6)");
    Insert fuzzy(db, "INSERT INTO en_fuzzy(del, word_id) VALUES (?1, ?2)");
    for (qsizetype i = 0; i < m_english.size(); ++i) {
        const English &w = m_english[i];
        const QString key = lookupKey(w.spell);
        EntryData e;
        if (!w.phonetic.isEmpty())
            e.phonetics.append(w.phonetic);
        e.groups = w.groups;
        en.integer(1, i + 1).text(2, key).integer(3, w.rank).blob(6, packEntry(e));
        // base is looked up as given, so it must already be a lookup key.
        if (!w.base.isEmpty())
            en.integer(4, enId.value(w.base));
        if (w.spell != key)
            en.text(5, w.spell);
        en.run();
        // Rank 99999 still gets correction rows, 100000 does not.
        if (w.rank < 100000 && isCorrectable(key)) {
            for (const QString &d : spellingDeletes(key))
                fuzzy.text(1, d).integer(2, i + 1).run();
        }
    }
    Insert zh(db, "INSERT INTO zh_word(id, key, rank, data) VALUES (?1,?2,?3,?4)");
    Insert alias(db, "INSERT INTO zh_alias(key, word_id) VALUES (?1, ?2)");
    Insert pinyin(db, "INSERT INTO zh_pinyin(key, rank, word_id) VALUES (?1, ?2, ?3)");
    for (qsizetype i = 0; i < m_chinese.size(); ++i) {
        const Chinese &w = m_chinese[i];
        // Readings that reduce to the same key share one row, and empty keys get none.
        QStringList pinyinKeys;
        for (const QString &r : w.readings)
            if (const QString k = pinyinKey(r); !k.isEmpty() && !pinyinKeys.contains(k))
                pinyinKeys.append(k);
        for (const QString &k : pinyinKeys)
            pinyin.text(1, k).integer(2, w.rank).integer(3, i + 1).run();
        EntryData e;
        e.phonetics = w.readings;
        // Readings and definitions pair up by index. A group names its reading only when there are
        // several; a reading without definitions gets an empty list, and surplus definitions are
        // not written.
        for (qsizetype r = 0; r < w.readings.size(); ++r)
            e.groups.append({w.readings.size() > 1 ? w.readings[r] : QString(), w.definitions.value(r), false});
        zh.integer(1, i + 1).text(2, w.simplified).integer(3, w.rank).blob(4, packEntry(e)).run();
        if (!w.traditional.isEmpty())
            alias.text(1, w.traditional).integer(2, i + 1).run();
    }
    Insert feature(db, "INSERT INTO en_feature(word_id, kind, data) VALUES (?1, ?2, ?3)");
    // Keeps the given order and looks keys up as they stand, whereas a feature's owner goes
    // through lookupKey first.
    auto ids = [&](const QStringList &keys) {
        QList<qint64> out;
        for (const QString &k : keys)
            out.append(enId.value(k));
        return out;
    };
    using dictschema::Feature;
    for (auto it = m_forms.cbegin(); it != m_forms.cend(); ++it)
        feature.integer(1, enId.value(lookupKey(it.key())))
            .integer(2, int(Feature::Form))
            .blob(3, packRecords(it.value()))
            .run();
    for (auto it = m_antonyms.cbegin(); it != m_antonyms.cend(); ++it)
        feature.integer(1, enId.value(lookupKey(it.key())))
            .integer(2, int(Feature::Antonym))
            .blob(3, idBlob(ids(it.value())))
            .run();
    for (auto it = m_related.cbegin(); it != m_related.cend(); ++it)
        feature.integer(1, enId.value(lookupKey(it.key())))
            .integer(2, int(Feature::Related))
            .blob(3, idBlob(ids(it.value())))
            .run();
    for (auto it = m_examples.cbegin(); it != m_examples.cend(); ++it) {
        QList<QStringList> records;
        for (const QString &s : it.value())
            records.append({s, QString()});
        feature.integer(1, enId.value(lookupKey(it.key())))
            .integer(2, int(Feature::Example))
            .blob(3, packRecords(records))
            .run();
    }
    Insert zhFeature(db, "INSERT INTO zh_feature(word_id, kind, data) VALUES (?1, ?2, ?3)");
    // Must use zhId: the same number among the English ids is a different word.
    auto zhIds = [&](const QStringList &keys) {
        QList<qint64> out;
        for (const QString &k : keys)
            out.append(zhId.value(k));
        return out;
    };
    for (auto it = m_zhAntonyms.cbegin(); it != m_zhAntonyms.cend(); ++it)
        zhFeature.integer(1, zhId.value(it.key()))
            .integer(2, int(Feature::Antonym))
            .blob(3, idBlob(zhIds(it.value())))
            .run();
    // As the compiler does: a word's traditional spelling is its one form.
    for (qsizetype i = 0; i < m_chinese.size(); ++i)
        if (!m_chinese[i].traditional.isEmpty())
            zhFeature.integer(1, i + 1)
                .integer(2, int(Feature::Form))
                .blob(3, packRecords({{m_chinese[i].traditional, QStringLiteral("繁体")}}))
                .run();
    for (auto it = m_zhRelated.cbegin(); it != m_zhRelated.cend(); ++it)
        zhFeature.integer(1, zhId.value(it.key()))
            .integer(2, int(Feature::Related))
            .blob(3, idBlob(zhIds(it.value())))
            .run();
    // The ids keep the order passed to prefixRow(); nothing is sorted or checked against the
    // prefix here.
    Insert prefix(db, "INSERT INTO en_prefix(prefix, ids) VALUES (?1, ?2)");
    for (auto it = m_prefixRows.cbegin(); it != m_prefixRows.cend(); ++it)
        prefix.text(1, it.key()).blob(2, idBlob(ids(it.value()))).run();
    const QByteArray version = "PRAGMA user_version=" + QByteArray::number(dictschema::kVersion);
    check(sqlite3_exec(db, version.constData(), nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
    return path;
}

} // namespace wl::test
