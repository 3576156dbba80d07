/*
 * Builds the English part of the dictionary from the source rows, with lexical data added when
 * src.wordnet is set. buildEnglish first settles the list of headwords, sorted and without
 * duplicates, because positions in it serve as base links and, plus one, as word ids. Base forms
 * and ranks follow, then the packed entries, the features, the spelling keys and the prefix rows,
 * with later passes relying on what earlier ones settled. The helpers order and pack definitions
 * and check example sentences.
 */
#include "tools/dictc/Builders.h"

#include "engine/DictionarySchema.h"
#include "engine/LookupKey.h"
#include "engine/PackedEntry.h"
#include "engine/SpellingKeys.h"
#include "tools/dictc/PrefixIndex.h"

#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace wl::dictc {
namespace {

constexpr int64_t kRankedLimit = 100000; // ranks below this come from corpus frequencies
constexpr int kMaxRelated = 12;
constexpr int kMaxAntonyms = 8;
constexpr int kMaxExamples = 8;
// Exchange codes in the order their forms are listed. '0' and '1' are left out, as they describe
// the word's relation to its base.
constexpr const char kFormOrder[] = "s3pdirt";

// A headword while it is being built. `row` points into the source rows, so these must stay in
// place until buildEnglish is done. `base` is a position in the sorted list or -1, and rank 0
// means not known yet.
struct Word {
    const EcdictRow *row = nullptr;
    QString key;
    ParsedTranslation parsed;
    int base = -1;
    int64_t rank = 0;
};

QStringList flatDefinitions(const QStringList &notes, const QList<DefinitionGroup> &groups)
{
    QStringList out = notes;
    for (const DefinitionGroup &g : groups)
        out += g.definitions;
    return out;
}

// Form notes become a group of their own, without a part of speech, ahead of the definitions.
QByteArray packedEntry(const QString &phonetic, const QStringList &notes, const QList<DefinitionGroup> &groups)
{
    EntryData e;
    if (!phonetic.isEmpty())
        e.phonetics.append(phonetic);
    if (!notes.isEmpty())
        e.groups.append({QString(), notes, true});
    for (const DefinitionGroup &g : groups)
        e.groups.append({g.partOfSpeech, g.definitions, false});
    return packEntry(e);
}

// Whole-word, case-insensitive occurrence of any of `needles` in `text`.
bool mentions(const QString &text, const QStringList &needles)
{
    // Only the text is lowered here, so `needles` must already be in lower case.
    const QString lower = text.toLower();
    for (const QString &n : needles) {
        qsizetype at = 0;
        while ((at = lower.indexOf(n, at)) >= 0) {
            // Only a neighbouring letter rules out a match: "go" is not found in "going", but
            // "can" is found in "can't".
            const bool startOk = at == 0 || !lower[at - 1].isLetter();
            const qsizetype end = at + n.size();
            const bool endOk = end >= lower.size() || !lower[end].isLetter();
            if (startOk && endOk)
                return true;
            // Moves on by one character after a partial hit, so that in "going to go" the search
            // for "go" still reaches the last word.
            ++at;
        }
    }
    return false;
}

// The lexical database's part of speech for a source part of speech, or 0.
QChar lexicalPos(const QString &pos)
{
    if (pos == u"n.")
        return u'n';
    if (pos == u"v." || pos == u"vt." || pos == u"vi.")
        return u'v';
    if (pos == u"adj.")
        return u'a';
    if (pos == u"adv.")
        return u'r';
    return QChar();
}

// Puts the groups of the most used parts of speech first ("good": adj. before n.), by the
// number of senses the lexical database gives each; keeps the source order when the first group is a function word's
// (prep., conj., ...) or nothing is counted.
void orderByUse(QList<DefinitionGroup> &groups, const QHash<QChar, int> &uses)
{
    if (groups.isEmpty() || lexicalPos(groups.first().partOfSpeech).isNull())
        return;
    // Parts of speech the lexical database does not cover score -1 and sink below those with no
    // counted sense, which score 0. With counts n=4 and a=9, the groups "n.", "pron.", "adj."
    // become "adj.", "n.", "pron.".
    auto score = [&](const DefinitionGroup &g) {
        const QChar p = lexicalPos(g.partOfSpeech);
        return p.isNull() ? -1 : uses.value(p, 0);
    };
    if (std::none_of(groups.begin(), groups.end(), [&](const DefinitionGroup &g) { return score(g) > 0; }))
        return;
    // Stable, so groups with equal scores, such as "vt." and "vi.", which share the verb count,
    // keep the order parseTranslation gave them.
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const DefinitionGroup &a, const DefinitionGroup &b) { return score(a) > score(b); });
}

} // namespace

// The features and fuzzy lists are appended to, so they should be empty on entry.
void buildEnglish(EnglishSources &src, CompiledDictionary &out)
{
    // Headwords sorted by the UTF-8 bytes of their key: ids follow key order.
    std::vector<Word> words;
    words.reserve(size_t(src.rows.size()));
    for (const EcdictRow &row : src.rows) {
        Word w;
        w.row = &row;
        w.key = lookupKey(row.word);
        if (w.key.isEmpty())
            continue;
        w.parsed = parseTranslation(row.translation);
        // Rows dropped here do not claim their key, so a later row with the same key can still
        // supply the word.
        if (w.parsed.groups.isEmpty() && w.parsed.formNotes.isEmpty())
            continue;
        if (src.wordnet)
            orderByUse(w.parsed.groups, src.wordnet->senseCounts(w.key));
        words.push_back(std::move(w));
    }
    std::vector<std::string> utf8(words.size());
    for (size_t i = 0; i < words.size(); ++i)
        utf8[i] = words[i].key.toStdString();
    // Positions are sorted instead of the words themselves, so that `words` and `utf8` can be
    // rearranged in step.
    std::vector<size_t> order(words.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so rows with equal keys stay in source order, which the removal of duplicates below
    // relies on.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return utf8[a] < utf8[b]; });
    {
        std::vector<Word> sorted;
        sorted.reserve(words.size());
        std::vector<std::string> sortedUtf8;
        sortedUtf8.reserve(words.size());
        for (size_t i = 0; i < order.size(); ++i) {
            // Compares with the last key kept, because the previous entry of `utf8` may already
            // have been moved from.
            if (i > 0 && utf8[order[i]] == sortedUtf8.back())
                continue; // first row of a key wins
            sorted.push_back(std::move(words[order[i]]));
            sortedUtf8.push_back(std::move(utf8[order[i]]));
        }
        words = std::move(sorted);
        utf8 = std::move(sortedUtf8);
    }
    // Positions are final from here on; sorting or removing words later would break base links and
    // ids.
    QHash<QString, int> byKey;
    for (size_t i = 0; i < words.size(); ++i)
        byKey.insert(words[i].key, int(i));

    // Base forms and ranks.
    for (size_t i = 0; i < words.size(); ++i) {
        Word &w = words[i];
        // The source's own base form takes precedence; the lexical database is asked only when the
        // row names none.
        QString base = lookupKey(w.row->exchange.value(u'0'));
        if (base.isEmpty() && src.wordnet)
            base = src.wordnet->irregularBase(w.key);
        // A base that is not a headword gives -1, and a word is not allowed to be its own base.
        const int b = byKey.value(base, -1);
        if (b >= 0 && b != int(i))
            w.base = b;
        // With both ranks known the better one counts, so 120 and 300 give 120. With one missing,
        // the maximum picks the known one: 0 and 300 give 300.
        const int f = w.row->frq, c = w.row->bnc;
        w.rank = (f > 0 && c > 0) ? std::min(f, c) : std::max(f, c);
    }
    // A separate pass, because a base can stand later in the list and its source rank must be
    // filled in before its forms borrow it.
    for (Word &w : words) {
        if (w.rank == 0 && w.base >= 0 && words[size_t(w.base)].rank > 0)
            w.rank = words[size_t(w.base)].rank;
        // Ranks the remaining words by length, with phrases after single words: "abc" gets the
        // first unranked rank plus 3, "ab cd" that rank plus 100005.
        if (w.rank == 0)
            w.rank = dictschema::kFirstUnrankedRank + (w.key.contains(u' ') ? 100000 : 0) + w.key.size();
    }

    // Entries.
    out.english.resize(words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        Word &w = words[i];
        QStringList notes = w.parsed.formNotes;
        // A copy, so meanings borrowed from a base below are not passed on to words that have this
        // one as their base.
        QList<DefinitionGroup> groups = w.parsed.groups;
        if (w.base >= 0) {
            const Word &b = words[size_t(w.base)];
            if (notes.isEmpty()) {
                QStringList labels;
                // The value of '1' is a string of codes. For a form of "make", "pd" gives
                // "make的过去式和过去分词". '0' has a label too, but it names the base and is left out.
                for (QChar code : w.row->exchange.value(u'1')) {
                    const QString l = formLabel(code);
                    if (!l.isEmpty() && code != u'0' && !labels.contains(l))
                        labels.append(l);
                }
                if (!labels.isEmpty())
                    notes.append(b.row->word + QStringLiteral("的") + labels.join(QStringLiteral("和")));
            }
            // A form with little meaning of its own also shows its base's meanings.
            if (flatDefinitions({}, groups).size() < 3) {
                for (const DefinitionGroup &bg : b.parsed.groups) {
                    auto same = std::find_if(groups.begin(), groups.end(), [&](const DefinitionGroup &g) {
                        return g.partOfSpeech == bg.partOfSpeech;
                    });
                    if (same == groups.end()) {
                        groups.append(bg);
                        continue;
                    }
                    for (const QString &d : bg.definitions) {
                        if (!same->definitions.contains(d))
                            same->definitions.append(d);
                    }
                }
            }
        }
        QString phonetic = normalizePhonetic(w.row->phonetic);
        // The pronunciation table fills in only where the source row has no phonetic.
        if (phonetic.isEmpty())
            phonetic = src.pronunciations.value(w.key);
        CompiledWord &cw = out.english[i];
        cw.key = utf8[i];
        cw.rank = w.rank;
        cw.base = w.base;
        // Left empty when the spelling equals the key, which the writer stores as NULL.
        if (w.row->word != w.key)
            cw.spell = w.row->word;
        cw.data = packedEntry(phonetic, notes, groups);
    }

    // Word forms, per headword: its base first when it has one, then the base's forms.
    auto formsOf = [&](int idx) {
        QList<QPair<QString, QStringList>> forms; // spelling → labels
        const Word &w = words[size_t(idx)];
        for (const char *c = kFormOrder; *c; ++c) {
            const QString label = formLabel(QChar(*c));
            // One code can list several spellings, separated by commas. A spelling that serves two
            // codes is listed once with both labels: "made" under 'p' and 'd' gives 过去式 and 过去分词.
            for (const QString &form : w.row->exchange.value(QChar(*c)).split(u',', Qt::SkipEmptyParts)) {
                if (lookupKey(form) == w.key)
                    continue;
                auto it = std::find_if(forms.begin(), forms.end(), [&](const auto &f) { return f.first == form; });
                if (it == forms.end())
                    forms.append({form, {label}});
                else if (!it->second.contains(label))
                    it->second.append(label);
            }
        }
        return forms;
    };
    // Features are not sorted afterwards, so their order is that of these calls: by word, then
    // Form, Antonym, Related, Example. CompiledDictionary expects them sorted by (wordId, kind).
    auto addFeature = [&](size_t i, dictschema::Feature kind, const QByteArray &data) {
        out.features.push_back({uint32_t(i + 1), int(kind), data});
    };
    auto idsOf = [&](const QStringList &keys) {
        std::vector<uint32_t> ids;
        // An unknown key would look up as position 0 and become id 1, so only keys that passed
        // through rankedKnown belong here.
        for (const QString &k : keys)
            ids.push_back(uint32_t(byKey.value(k) + 1));
        return idBlob(ids);
    };
    // Related spellings ranked by frequency, known headwords only.
    auto rankedKnown = [&](const QStringList &list, const QStringList &exclude, int limit) {
        QStringList known;
        for (const QString &s : list) {
            const QString k = lookupKey(s);
            if (byKey.contains(k) && !exclude.contains(k) && !known.contains(k))
                known.append(k);
        }
        // Sorted before the cut, so the limit keeps the most frequent words. Equal ranks keep the
        // order of `list`.
        std::stable_sort(known.begin(), known.end(), [&](const QString &a, const QString &b) {
            return words[size_t(byKey.value(a))].rank < words[size_t(byKey.value(b))].rank;
        });
        return known.mid(0, limit);
    };
    // Each word maps to the members of all its groups, itself included; rankedKnown removes it
    // again through `exclude`.
    QHash<QString, QStringList> groupMates;
    for (const QStringList &g : src.synonymGroups) {
        for (const QString &w : g)
            groupMates[w] += g;
    }

    for (size_t i = 0; i < words.size(); ++i) {
        const Word &w = words[i];
        // Forms share their base's list, so "went" shows the forms of "go". A word without a base
        // uses its own.
        const int baseIdx = w.base >= 0 ? w.base : int(i);
        const Word &b = words[size_t(baseIdx)];
        // Forms.
        {
            const auto forms = formsOf(baseIdx);
            QList<QStringList> records;
            // The base is added only when it lists forms; without them the word gets no Form
            // feature at all.
            if (!forms.isEmpty() && w.base >= 0)
                records.append({b.row->word, formLabel(u'0')});
            for (const auto &[spell, labels] : forms)
                records.append(QStringList{spell} + labels);
            if (!records.isEmpty())
                addFeature(i, dictschema::Feature::Form, packRecords(records));
        }
        if (!src.wordnet)
            continue;
        // The word, its base and all their forms: kept out of antonyms and related words, and
        // searched for in examples.
        QStringList selfAndForms{w.key, b.key};
        for (const auto &f : formsOf(baseIdx))
            selfAndForms.append(lookupKey(f.first));
        // Antonyms.
        QStringList antonyms = src.wordnet->antonyms(w.key);
        // The base's antonyms step in only when the word has none of its own, not when filtering
        // leaves none.
        if (antonyms.isEmpty() && w.base >= 0)
            antonyms = src.wordnet->antonyms(b.key);
        antonyms = rankedKnown(antonyms, selfAndForms, kMaxAntonyms);
        if (!antonyms.isEmpty())
            addFeature(i, dictschema::Feature::Antonym, idsOf(antonyms));
        // Related words.
        QString lemma = w.key;
        // Synonyms come first, then associated words, then group mates, an order that decides
        // between words of equal rank.
        QStringList related = src.wordnet->synonyms(lemma) + src.wordnet->associated(lemma) + groupMates.value(lemma);
        if (related.isEmpty() && w.base >= 0) {
            lemma = b.key;
            related = src.wordnet->synonyms(lemma) + src.wordnet->associated(lemma) + groupMates.value(lemma);
        }
        related = rankedKnown(related, selfAndForms, kMaxRelated);
        if (!related.isEmpty())
            addFeature(i, dictschema::Feature::Related, idsOf(related));
        // Examples that use the word or one of its forms.
        QStringList examples;
        for (const QString &e :
             src.wordnet->examples(w.base >= 0 && src.wordnet->examples(w.key).isEmpty() ? b.key : w.key)) {
            if (examples.size() < kMaxExamples && mentions(e, selfAndForms))
                examples.append(e);
        }
        if (!examples.isEmpty()) {
            QList<QStringList> records;
            for (const QString &e : examples)
                records.append({e, QString()});
            addFeature(i, dictschema::Feature::Example, packRecords(records));
        }
    }

    // Spelling correction keys for frequent words.
    for (size_t i = 0; i < words.size(); ++i) {
        // A form that took its base's rank can qualify here too. Leaving out rare words keeps them
        // from being offered as corrections.
        if (words[i].rank >= kRankedLimit || !isCorrectable(words[i].key))
            continue;
        for (const QString &d : spellingDeletes(words[i].key))
            out.fuzzy.emplace_back(d.toStdString(), uint32_t(i + 1));
    }
    // Sorted by key, then id. Different words can share a key, and each pair stays.
    std::sort(out.fuzzy.begin(), out.fuzzy.end());

    // Keeps the order of the word list, so that positions here match the ids and base links
    // already given out.
    std::vector<IndexedWord> indexed(words.size());
    for (size_t i = 0; i < words.size(); ++i)
        indexed[i] = {utf8[i], words[i].rank, words[i].base};
    out.englishPrefixes = buildPrefixRows(indexed);
}

} // namespace wl::dictc
