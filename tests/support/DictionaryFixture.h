#pragma once

#include "engine/DictionarySchema.h"
#include "engine/PackedEntry.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace wl::test {

// Writes a small dictionary database in the engine's format, for tests of the lookup rules.
// Ids follow key order as in the real compiler; spelling-correction keys are added for every
// English word ranked below 100000.
class DictionaryFixture
{
public:
    struct English {
        QString spell;
        qint64 rank = 0;
        QString phonetic;
        QList<EntryGroup> groups; // a group with `note` set holds form notes
        QString base;             // key of the headword this is a form of
    };
    struct Chinese {
        QString simplified;
        qint64 rank = 0;
        QStringList readings;           // pinyin with tone marks
        QList<QStringList> definitions; // per reading
        QString traditional;
    };

    void add(const English &word) { m_english.append(word); }
    void add(const Chinese &word) { m_chinese.append(word); }
    // Features by key: forms as (spelling, labels...), antonyms and related words as keys,
    // examples as sentences.
    void forms(const QString &key, const QList<QStringList> &records) { m_forms[key] = records; }
    void antonyms(const QString &key, const QStringList &keys) { m_antonyms[key] = keys; }
    void related(const QString &key, const QStringList &keys) { m_related[key] = keys; }
    void examples(const QString &key, const QStringList &sentences) { m_examples[key] = sentences; }
    // Chinese features by simplified key, as simplified keys.
    void chineseAntonyms(const QString &key, const QStringList &keys) { m_zhAntonyms[key] = keys; }
    void chineseRelated(const QString &key, const QStringList &keys) { m_zhRelated[key] = keys; }
    // A precomputed completion list (as the compiler writes for busy prefixes).
    void prefixRow(const QString &prefix, const QStringList &keys) { m_prefixRows[prefix] = keys; }

    // Writes the database into a temporary folder and returns its path.
    QString write();

private:
    QTemporaryDir m_dir;
    QList<English> m_english;
    QList<Chinese> m_chinese;
    QMap<QString, QList<QStringList>> m_forms;
    QMap<QString, QStringList> m_antonyms, m_related, m_examples, m_prefixRows;
    QMap<QString, QStringList> m_zhAntonyms, m_zhRelated;
};

} // namespace wl::test
