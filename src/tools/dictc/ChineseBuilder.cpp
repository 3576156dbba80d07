/*
 * Turns the Chinese source rows into the compiled tables: packed entries, aliases, prefix and
 * pinyin rows, and features. Rows are first merged per simplified headword and sorted by UTF-8
 * key; a word's position in that order plus one is its id in the other tables. Ranks come next,
 * because aliases, prefixes, pinyin rows and relations all use them. Relations come last and need
 * WordNet; their rows are then merged with the form rows already written.
 */
#include "tools/dictc/Builders.h"

#include "engine/DictionarySchema.h"
#include "engine/LookupKey.h"
#include "engine/PackedEntry.h"
#include "tools/dictc/ChineseRelations.h"
#include "tools/dictc/PrefixIndex.h"
#include "tools/dictc/Pronunciation.h"

#include <QMap>

#include <algorithm>

namespace wl::dictc {
namespace {

constexpr int kMaxReadings = 4;
// Ranks of words the segmenter has no frequency for start here.
constexpr int64_t kUnknownFrequencyRank = 1000000;
constexpr int kMaxDefinitions = 6;

struct Reading {
    QString pinyin; // numbered
    QStringList definitions;
    int order = 0; // position in the source
};

// Readings that only point elsewhere ("variant of ...", "surname ...") go last.
bool onlyPointers(const Reading &r)
{
    static const QStringList starts = {
        "variant of", "old variant of", "archaic variant of", "Japanese variant of", "used in",
        "see ",       "surname ",       "erhua variant",      "abbr. for",           "unofficial variant"};
    return std::all_of(r.definitions.begin(), r.definitions.end(), [](const QString &d) {
        return std::any_of(starts.begin(), starts.end(), [&](const QString &s) { return d.startsWith(s); });
    });
}

// Sort class of a reading, lower first: 0 ordinary, 1 capitalised pinyin (a proper noun), 2
// pointers only, 3 both. "Wang2" with the sole gloss "surname Wang" gets 2 + 1 = 3.
int readingClass(const Reading &r)
{
    const bool proper = !r.pinyin.isEmpty() && r.pinyin[0].isUpper();
    return (onlyPointers(r) ? 2 : 0) + (proper ? 1 : 0);
}

} // namespace

void buildChinese(const QList<CedictRow> &rows, const QHash<QString, qint64> &frequencies, const WordNet *wordnet,
                  CompiledDictionary &out)
{
    // Readings per simplified headword, merged by pinyin, in source order.
    QMap<QByteArray, QList<Reading>> byKey; // UTF-8 key order
    QMap<QByteArray, QStringList> traditionals;
    int order = 0;
    for (const CedictRow &row : rows) {
        const QByteArray key = row.simplified.toUtf8();
        QList<Reading> &readings = byKey[key];
        // The comparison is case-sensitive, so "Wang2" and "wang2" stay separate readings and
        // readingClass() can tell them apart.
        auto it =
            std::find_if(readings.begin(), readings.end(), [&](const Reading &r) { return r.pinyin == row.pinyin; });
        if (it == readings.end()) {
            readings.append({row.pinyin, {}, order++});
            it = readings.end() - 1;
        }
        for (const QString &d : row.definitions) {
            if (!it->definitions.contains(d))
                it->definitions.append(d);
        }
        // Only spellings that differ are kept, once each; they feed the aliases, the forms and the
        // relations below.
        if (row.traditional != row.simplified && !traditionals[key].contains(row.traditional))
            traditionals[key].append(row.traditional);
    }

    std::vector<QByteArray> keys(byKey.keyBegin(), byKey.keyEnd());
    // Rank: by frequency (most frequent first), words the segmenter does not know after.
    std::vector<size_t> byFrequency(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        byFrequency[i] = i;
    auto freq = [&](size_t i) { return frequencies.value(QString::fromUtf8(keys[i]), 0); };
    // Stable, so words of equal frequency stay in key order and ranks come out the same on every
    // run.
    std::stable_sort(byFrequency.begin(), byFrequency.end(), [&](size_t a, size_t b) { return freq(a) > freq(b); });
    std::vector<int64_t> rank(keys.size());
    for (size_t pos = 0; pos < byFrequency.size(); ++pos) {
        const size_t i = byFrequency[pos];
        // Frequencies 500, 0 and 20 give positions 1, 3 and 2: the known words get ranks 1 and 2,
        // and the unknown one, if two characters long, gets 1000002. Shorter unknown words thus
        // rank ahead of longer ones. The pinyin step tells known from unknown by this base, which
        // holds while there are fewer known words than the base value.
        rank[i] = freq(i) > 0 ? int64_t(pos + 1) : kUnknownFrequencyRank + QString::fromUtf8(keys[i]).size();
    }

    out.chinese.resize(keys.size());
    QHash<QString, size_t> simplifiedIndex;
    for (size_t i = 0; i < keys.size(); ++i) {
        const QString word = QString::fromUtf8(keys[i]);
        simplifiedIndex.insert(word, i);
        // A copy: the pinyin and relation steps below still read every reading from byKey in
        // source order.
        QList<Reading> readings = byKey.value(keys[i]);
        // Sorted before the cut, so with more than kMaxReadings readings the pointers and proper
        // nouns are the first to go. Equal classes keep the source order.
        std::stable_sort(readings.begin(), readings.end(),
                         [](const Reading &a, const Reading &b) { return readingClass(a) < readingClass(b); });
        readings = readings.mid(0, kMaxReadings);
        EntryData entry;
        for (const Reading &r : readings) {
            const QString marked = pinyinWithToneMarks(r.pinyin);
            entry.phonetics.append(marked);
            // The pinyin serves as a group's heading only when there are several readings to tell
            // apart.
            entry.groups.append(
                {readings.size() > 1 ? marked : QString(), r.definitions.mid(0, kMaxDefinitions), false});
        }
        CompiledWord &cw = out.chinese[i];
        cw.key = keys[i].toStdString();
        cw.rank = rank[i];
        cw.data = packEntry(entry);
    }

    // Traditional spellings that are not themselves a simplified headword.
    QMap<QByteArray, size_t> aliases;
    for (auto it = traditionals.cbegin(); it != traditionals.cend(); ++it) {
        const size_t target = simplifiedIndex.value(QString::fromUtf8(it.key()));
        for (const QString &t : it.value()) {
            // A spelling that is a headword has its own entry, and an alias would compete with it.
            if (simplifiedIndex.contains(t))
                continue;
            const QByteArray k = t.toUtf8();
            auto found = aliases.find(k);
            // When two simplified words share a traditional spelling, the better rank wins: 40
            // beats 900, whichever comes first. On a tie the earlier key stays.
            if (found == aliases.end() || rank[target] < rank[found.value()])
                aliases.insert(k, target);
        }
    }
    // The map iterates in key order, so the alias rows come out sorted. The +1 turns a position
    // into a word id.
    for (auto it = aliases.cbegin(); it != aliases.cend(); ++it)
        out.chineseAliases.emplace_back(it.key().toStdString(), uint32_t(it.value() + 1));

    std::vector<IndexedWord> indexed(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        indexed[i] = {keys[i].toStdString(), rank[i], -1};
    out.chinesePrefixes = buildPrefixRows(indexed);

    // Typed pinyin leads to the words people use: those the segmenter has a frequency for.
    for (size_t i = 0; i < keys.size(); ++i) {
        if (rank[i] >= kUnknownFrequencyRank)
            continue;
        std::vector<std::string> seen;
        for (const Reading &r : byKey.value(keys[i])) {
            const std::string key = pinyinKey(r.pinyin).toStdString();
            // Two readings may reduce to the same key; the word then gets one row for it, not two.
            if (key.empty() || std::find(seen.begin(), seen.end(), key) != seen.end())
                continue;
            seen.push_back(key);
            out.chinesePinyin.push_back({key, rank[i], uint32_t(i + 1)});
        }
    }
    std::sort(out.chinesePinyin.begin(), out.chinesePinyin.end());

    // The forms of a Chinese word: its traditional spellings.
    for (size_t i = 0; i < keys.size(); ++i) {
        QList<QStringList> forms;
        for (const QString &t : traditionals.value(keys[i]))
            forms.append({t, QStringLiteral("繁体")});
        // At most one row per word, in ascending id order, so the features are already sorted if
        // the function returns at the next step.
        if (!forms.isEmpty())
            out.chineseFeatures.push_back({uint32_t(i + 1), int(dictschema::Feature::Form), packRecords(forms)});
    }

    if (!wordnet)
        return;
    // glossed[i] describes keys[i], so the positions that come back index the same words. All
    // readings go in, without the class order and caps of the packed entry.
    std::vector<GlossedWord> glossed(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        GlossedWord &g = glossed[i];
        g.key = QString::fromUtf8(keys[i]);
        g.traditionals = traditionals.value(keys[i]);
        g.rank = rank[i];
        for (const Reading &r : byKey.value(keys[i]))
            g.readings.append({r.pinyin, r.definitions});
    }
    const ChineseRelationLists relations =
        relateChineseWords(glossed, [wordnet](const QString &english) { return wordnet->antonyms(english); });
    // Relations are 0-based positions while the tables store 1-based ids: positions 0 and 4 become
    // ids 1 and 5.
    auto ids = [](const std::vector<uint32_t> &positions) {
        std::vector<uint32_t> out;
        for (uint32_t p : positions)
            out.push_back(p + 1);
        return idBlob(out);
    };
    for (size_t i = 0; i < keys.size(); ++i) {
        // Kind order within a word keeps the rows sorted by (word id, kind).
        if (!relations.antonyms[i].empty())
            out.chineseFeatures.push_back(
                {uint32_t(i + 1), int(dictschema::Feature::Antonym), ids(relations.antonyms[i])});
        if (!relations.related[i].empty())
            out.chineseFeatures.push_back(
                {uint32_t(i + 1), int(dictschema::Feature::Related), ids(relations.related[i])});
    }
    // The form rows of all words were written before the first relation row, so the ids start over
    // in the middle of the list. Sorting by id and then kind brings each word's rows together.
    std::stable_sort(out.chineseFeatures.begin(), out.chineseFeatures.end(),
                     [](const CompiledFeature &a, const CompiledFeature &b) {
                         return std::pair(a.wordId, a.kind) < std::pair(b.wordId, b.kind);
                     });
}

} // namespace wl::dictc
