/*
 * Turns a query text into a LookupAnswer using a DictionaryDatabase. answer() opens a read scope
 * and sends text with Han characters to chinese() and the rest to english(). Both look for an
 * entry first, under further spellings if needed, and fall back to lists of candidates when there
 * is none. With an entry, the kind of lookup decides which list is added to it. baseForm() follows
 * a similar search but returns only a headword. The database reference is the only member, so the
 * calls share no results.
 */
#include "engine/DictionaryAnswers.h"

#include "engine/DictionarySchema.h"
#include "engine/LookupKey.h"
#include "engine/PackedEntry.h"
#include "engine/SpellingKeys.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace wl {
namespace {

constexpr size_t kCompletions = 8;
constexpr size_t kCorrections = 5;
// Counted in UTF-16 units, the ellipsis included.
constexpr qsizetype kBriefLength = 40;

// A candidate's explanation stays on one line: long glosses are cut.
QString shortened(const QString &definition)
{
    if (definition.size() <= kBriefLength)
        return definition;
    // One unit is kept back for the ellipsis: a 41-unit gloss becomes its first 39 units plus "…".
    // Trimming avoids a space before the ellipsis.
    return definition.left(kBriefLength - 1).trimmed() + QStringLiteral("…");
}

// The spelling the dictionary uses for a typed key: full-width letters as typed by a Chinese
// input method ("ａｐｐｌｅ") in ASCII, accents dropped ("café" is "cafe").
QString plainSpelling(const QString &key)
{
    // Callers compare the result with the key to see whether a second lookup is worthwhile, so a
    // plain ASCII key comes back unchanged.
    if (std::all_of(key.begin(), key.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return key;
    // Form KD splits "é" into "e" and a combining mark and turns a full-width letter into its
    // ASCII one, so dropping the marks leaves the bare letters. Form C then rejoins what else was
    // split, such as Korean syllables.
    QString out;
    for (QChar c : key.normalized(QString::NormalizationForm_KD))
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    return out.normalized(QString::NormalizationForm_C);
}

} // namespace

std::optional<LookupAnswer> DictionaryAnswers::answer(const QString &text, LookupKind kind) const
{
    // Every database call made on this thread until the return finds this scope and uses its
    // connection, instead of borrowing one from the pool each time.
    const DictionaryDatabase::ReadScope scope(m_db);
    return containsHan(text) ? chinese(text, kind) : english(text, kind);
}

QStringList DictionaryAnswers::translation(const WordRow &row) const
{
    // The stricter request comes first; only when it yields nothing is any first definition
    // accepted. The views own no bytes, so the text is copied into a QString while the row is
    // alive.
    QList<QByteArrayView> first = firstDefinitions(row.data, 1, true);
    if (first.isEmpty())
        first = firstDefinitions(row.data, 1);
    QStringList out;
    if (!first.isEmpty())
        out.append(QString::fromUtf8(first.first()));
    return out;
}

// The candidates keep the order of the ids. An id without an entry is skipped, so the list can be
// shorter than ids.
QList<AnswerCandidate> DictionaryAnswers::candidates(Language lang, const std::vector<uint32_t> &ids) const
{
    QList<AnswerCandidate> out;
    out.reserve(qsizetype(ids.size()));
    const int briefDefinitions = lang == Language::English ? 3 : 2;
    // The spelling and data are views into the current database row and end with this callback, so
    // everything kept is converted to QString here.
    m_db.forEachWordById(lang, ids, [&](const WordView &word) {
        AnswerCandidate candidate{QString::fromUtf8(word.spell), {}};
        const auto defs = firstDefinitions(word.data, briefDefinitions);
        // A word without definitions still becomes a candidate, just with no explanation.
        if (!defs.isEmpty()) {
            WordExplain brief;
            brief.definitions.reserve(defs.size());
            for (QByteArrayView d : defs)
                brief.definitions.append(shortened(QString::fromUtf8(d)));
            candidate.explains.append(std::move(brief));
        }
        out.append(std::move(candidate));
    });
    return out;
}

namespace {

// One form as a candidate: its spelling, and what form it is as the explanation.
AnswerCandidate formCandidate(const QList<QByteArrayView> &units)
{
    // The first unit is the spelling and the rest are its labels. value(0) gives an empty view for
    // an empty record instead of reading out of range.
    WordExplain what;
    for (qsizetype u = 1; u < units.size(); ++u)
        what.definitions.append(QString::fromUtf8(units[u]));
    return {QString::fromUtf8(units.value(0)), {std::move(what)}};
}

// The dictionary's feature that answers `kind`; none for Prefix (its answer is the word's
// completions). Every kind is named here, so that a new one is not answered by another's data.
std::optional<dictschema::Feature> featureFor(LookupKind kind)
{
    switch (kind) {
    case LookupKind::Prefix: return std::nullopt;
    case LookupKind::Suggestion: return dictschema::Feature::Related;
    case LookupKind::Form: return dictschema::Feature::Form;
    case LookupKind::Antonym: return dictschema::Feature::Antonym;
    case LookupKind::Example: return dictschema::Feature::Example;
    }
    // Reached only by a value outside the enumerators.
    return std::nullopt;
}

} // namespace

void DictionaryAnswers::addFeature(LookupAnswer &out, const WordRow &row, LookupKind kind) const
{
    using dictschema::Feature;
    // Prefix has no feature and is handled by the caller before this point.
    const Feature feature = featureFor(kind).value_or(Feature::Example);
    // A word with no stored row reads as empty bytes, from which decodeIds makes an empty list.
    // The data stays in a local because the record units below are views.
    const QByteArray data = m_db.feature(Language::English, row.id, int(feature)).value_or(QByteArray());
    if (feature == Feature::Antonym || feature == Feature::Related) {
        out.candidates = candidates(Language::English, decodeIds(data));
        return;
    }
    const auto records = unpackRecords(data);
    if (feature == Feature::Form) {
        QList<AnswerCandidate> forms;
        for (const auto &units : records)
            forms.append(formCandidate(units));
        out.candidates = std::move(forms);
        return;
    }
    QList<WordExample> examples;
    // Unit 0 and unit 1 make up the pair; a record with one unit gives an empty second string.
    for (const auto &units : records)
        examples.append({QString::fromUtf8(units.value(0)), QString::fromUtf8(units.value(1))});
    out.examples = std::move(examples);
}

std::optional<LookupAnswer> DictionaryAnswers::english(const QString &text, LookupKind kind) const
{
    QString key = lookupKey(text);
    std::optional<WordRow> row = m_db.word(Language::English, key);
    if (!row) {
        if (const QString plain = plainSpelling(key); plain != key) {
            // The key itself is replaced, even if this lookup fails too, so that the inflection
            // rules, completions and corrections below also work with the plain spelling.
            key = plain;
            row = m_db.word(Language::English, key);
        }
    }
    // A rare proper name is no word for a query in other casing: "hel" is the beginning of
    // "help" and "hello" more than the name "Hel". A headword with inflected forms is no
    // name ("t-shirt" is "T-shirt").
    uint32_t hidden = 0;
    // All the conditions must hold to drop the entry. Typing "Hel" exactly as the dictionary
    // spells it keeps it, because spell then equals text.
    if (row && row->rank >= dictschema::kFirstUnrankedRank && row->spell != text && row->spell != key
        && !m_db.feature(Language::English, row->id, int(dictschema::Feature::Form))) {
        // Remembered so that the completions below do not offer the dropped entry again.
        hidden = row->id;
        row.reset();
    }
    QString note;
    if (!row) {
        // Also tried for an entry dropped above. From here on a non-empty note means that the row
        // is the base of the typed word, not the typed word itself.
        if (auto inflection = regularBase(key)) {
            row = std::move(inflection->base);
            note = inflection->note;
        }
    }
    LookupAnswer out;
    if (!row) {
        // One more than needed is read, so that eight remain when the hidden word is among them:
        // nine less one is eight, and nine with none removed is cut to eight.
        std::vector<uint32_t> ids = m_db.completions(Language::English, key, kCompletions + 1);
        std::erase(ids, hidden);
        ids.resize(std::min(ids.size(), kCompletions));
        if (ids.empty()) {
            // Pinyin typed for a Chinese word: "xuexi" → 学习, "lǜ" → 绿.
            if (const QString pinyin = pinyinKey(text); pinyin.size() >= 2) {
                if (const auto words = m_db.pinyinMatches(pinyin, kCompletions); !words.empty()) {
                    out.candidates = candidates(Language::Chinese, words);
                    return out;
                }
            }
            // Checked after the pinyin attempt, so that text with spaces gets that chance before
            // it is left to a sentence service.
            if (key.contains(u' '))
                return std::nullopt; // a sentence
            ids = corrections(key);
        }
        // A single unknown word gets an answer even when no correction was found; its candidate
        // list is then empty.
        out.candidates = candidates(Language::English, ids);
        return out;
    }
    out.word = unpackWord(row->data, note.toUtf8(), note.isEmpty());
    out.translations = translation(*row);
    if (kind == LookupKind::Prefix) {
        std::vector<uint32_t> ids;
        // A form leads to its base: "went" → "go".
        const uint32_t base = note.isEmpty() ? row->baseId : row->id;
        if (base)
            ids.push_back(base);
        std::vector<uint32_t> more = m_db.completions(Language::English, key, kCompletions);
        // A rare headword may well be a slip for a frequent word: "teh" → "the".
        if (row->rank >= dictschema::kFirstUnrankedRank && note.isEmpty()) {
            const auto fixes = corrections(key);
            // Up to three corrections go in after the first completion: completions a, b, c and
            // corrections x, y, z, w give a, x, y, z, b, c. With no completions they go to the
            // front.
            more.insert(more.begin() + std::min<size_t>(1, more.size()), fixes.begin(),
                        fixes.begin() + std::min<size_t>(3, fixes.size()));
        }
        for (uint32_t id : more) {
            // The first occurrence of an id wins, so the base keeps its place at the top, and it
            // counts towards the limit of eight.
            if (std::find(ids.begin(), ids.end(), id) == ids.end() && ids.size() < kCompletions)
                ids.push_back(id);
        }
        out.candidates = candidates(Language::English, ids);
    } else {
        addFeature(out, *row, kind);
    }
    return out;
}

std::optional<LookupAnswer> DictionaryAnswers::chinese(const QString &text, LookupKind kind) const
{
    const QString &key = text; // already trimmed, spaces collapsed
    std::optional<WordRow> row = m_db.word(Language::Chinese, key);
    // The alias table leads from another spelling to the entry, so row->key may differ from the
    // typed text from here on.
    if (!row)
        row = m_db.chineseAlias(key);
    LookupAnswer out;
    if (!row) {
        const auto ids = m_db.completions(Language::Chinese, key, kCompletions);
        if (ids.empty())
            return std::nullopt;
        out.candidates = candidates(Language::Chinese, ids);
        return out;
    }
    out.word = unpackWord(row->data);
    out.translations = translation(*row);
    if (kind == LookupKind::Prefix) {
        // Completes the entry's own key rather than the typed one, so a query that came through an
        // alias gets the completions of its headword.
        out.candidates = candidates(Language::Chinese, m_db.completions(Language::Chinese, row->key, kCompletions));
    } else if (kind == LookupKind::Example) {
        out.examples = QList<WordExample>(); // no openly licensed source of Chinese examples
    } else if (kind == LookupKind::Form) {
        // No inflections: the forms of a Chinese word are its spellings in the other script,
        // 學習 for 学习 and 学习 for 學習.
        const QByteArray typed = key.toUtf8();
        const QByteArray simplified = row->key.toUtf8();
        QList<QList<QByteArrayView>> forms;
        // Typing 學習 lists 学习 first and skips the stored 學習 in the loop below. Typing 学习 adds
        // nothing here and lists the stored 學習. The typed spelling is thus left out both ways.
        if (typed != simplified)
            forms.append({QByteArrayView(simplified), QByteArrayView("简体")});
        const QByteArray data =
            m_db.feature(Language::Chinese, row->id, int(dictschema::Feature::Form)).value_or(QByteArray());
        for (const auto &units : unpackRecords(data))
            if (units.value(0) != QByteArrayView(typed))
                forms.append(units);
        QList<AnswerCandidate> list;
        for (const auto &units : forms)
            list.append(formCandidate(units));
        out.candidates = std::move(list);
    } else {
        // Only Suggestion and Antonym arrive here, and both are stored as lists of word ids.
        const auto feature = featureFor(kind).value_or(dictschema::Feature::Related);
        const QByteArray data = m_db.feature(Language::Chinese, row->id, int(feature)).value_or(QByteArray());
        out.candidates = candidates(Language::Chinese, decodeIds(data));
    }
    return out;
}

std::optional<QString> DictionaryAnswers::baseForm(const QString &text) const
{
    const QString key = lookupKey(text);
    if (key.isEmpty() || containsHan(key))
        return std::nullopt;
    const DictionaryDatabase::ReadScope scope(m_db);
    std::optional<WordRow> row = m_db.word(Language::English, key);
    if (!row) {
        if (const QString plain = plainSpelling(key); plain != key)
            row = m_db.word(Language::English, plain);
    }
    // One step only: the base's own baseId is not followed. If the base cannot be read, the word
    // found stays the result.
    if (row && row->baseId) {
        if (auto base = m_db.wordById(Language::English, row->baseId))
            row = std::move(base);
    }
    if (!row) {
        if (auto inflection = regularBase(key))
            row = std::move(inflection->base);
    }
    if (!row)
        return std::nullopt;
    return row->spell.isEmpty() ? row->key : row->spell;
}

std::optional<DictionaryAnswers::Inflection> DictionaryAnswers::regularBase(const QString &key) const
{
    struct Rule {
        const char *suffix;
        const char *replacement;
        const char *label;
    };
    // The rules are all tried and the base with the lowest rank wins. On equal rank the earlier
    // rule stays: "makes" reaches "make" through "es" → "e" and again through "s", and the first
    // keeps its label.
    static constexpr Rule rules[] = {
        {"ies", "y", "复数或第三人称单数"},
        {"es", "", "复数或第三人称单数"},
        {"es", "e", "复数或第三人称单数"},
        {"s", "", "复数或第三人称单数"},
        {"ied", "y", "过去式或过去分词"},
        {"ed", "", "过去式或过去分词"},
        {"ed", "e", "过去式或过去分词"},
        {"ying", "ie", "现在分词"},
        {"ing", "", "现在分词"},
        {"ing", "e", "现在分词"},
        {"ier", "y", "比较级"},
        {"er", "", "比较级"},
        {"er", "e", "比较级"},
        {"iest", "y", "最高级"},
        {"est", "", "最高级"},
        {"est", "e", "最高级"},
    };
    if (!isCorrectable(key) || key.size() < 4)
        return std::nullopt;
    std::optional<Inflection> best;
    auto consider = [&](const QString &stem, const char *label) {
        if (stem.size() < 2)
            return;
        auto row = m_db.word(Language::English, stem);
        if (row && (!best || row->rank < best->base.rank)) {
            // Built before the next line moves the row away.
            const QString note = row->spell + QStringLiteral("的") + QString::fromUtf8(label);
            best = Inflection{std::move(*row), note};
        }
    };
    for (const Rule &r : rules) {
        const QLatin1String suffix(r.suffix);
        // At least two letters must remain before the suffix. "died" therefore skips "ied", and
        // reaches "die" through "ed" → "e".
        if (!key.endsWith(suffix) || key.size() <= suffix.size() + 1)
            continue;
        const QString stem = key.chopped(suffix.size());
        consider(stem + QLatin1String(r.replacement), r.label);
        // Doubled final consonant: "stopped" → "stop".
        const qsizetype n = stem.size();
        // Tried only with an empty replacement, so once per suffix. Vowels are left out because
        // "seeing" comes from "see", not "se".
        if (*r.replacement == 0 && n >= 3 && stem[n - 1] == stem[n - 2]
            && !QStringLiteral("aeiou").contains(stem[n - 1]))
            consider(stem.chopped(1), r.label);
    }
    return best;
}

std::vector<uint32_t> DictionaryAnswers::corrections(const QString &key) const
{
    if (!isCorrectable(key))
        return {};
    const std::vector<uint32_t> ids = m_db.fuzzyIds(queryDeletes(key, key.size() >= 5));
    // A short word has few letters to recognise it by, so up to three letters only a distance of 1
    // is accepted.
    const double maxDistance = key.size() <= 3 ? 1.0 : 2.0;
    struct Scored {
        double score;
        int64_t rank;
        uint32_t id;
    };
    std::vector<Scored> scored;
    for (const WordKey &word : m_db.wordKeys(Language::English, ids)) {
        // Each letter added or dropped costs 1: lengths further apart cannot be close enough.
        if (std::abs(word.key.size() - key.size()) > qsizetype(maxDistance))
            continue;
        const double distance = typingDistance(key, word.key);
        // Distance 0 is the typed word itself, which is no correction.
        if (distance > maxDistance || distance == 0.0)
            continue;
        // Frequent words win close calls: "teh" → "the" before "ten".
        scored.push_back({distance + 0.15 * std::log10(double(std::max<int64_t>(word.rank, 1))), word.rank, word.id});
    }
    // Equal scores are ordered by id, so that the same query gives the same list each time.
    std::sort(scored.begin(), scored.end(),
              [](const Scored &a, const Scored &b) { return a.score != b.score ? a.score < b.score : a.id < b.id; });
    std::vector<uint32_t> out;
    for (const Scored &s : scored) {
        if (out.size() == kCorrections)
            break;
        out.push_back(s.id);
    }
    return out;
}

} // namespace wl
