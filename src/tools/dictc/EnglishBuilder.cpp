#include "tools/dictc/Builders.h"

#include "engine/DictionarySchema.h"
#include "engine/LookupKey.h"
#include "engine/SpellingKeys.h"
#include "tools/dictc/Json.h"
#include "tools/dictc/PrefixIndex.h"

#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace wl::dictc {
namespace {

constexpr int64_t kRankedLimit = 100000; // ranks below this come from corpus frequencies
constexpr int kBriefDefinitions = 3;
constexpr int kMaxRelated = 12;
constexpr int kMaxAntonyms = 8;
constexpr int kMaxExamples = 8;
constexpr const char kFormOrder[] = "s3pdirt";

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

QByteArray entryJson(const QString &phonetic, const QStringList &notes, const QList<DefinitionGroup> &groups)
{
    QByteArray out("{\"phonetics\":[");
    if (!phonetic.isEmpty()) {
        out.append("{\"phonetic\":");
        appendJsonString(out, phonetic);
        out.append('}');
    }
    out.append("],\"explains\":[");
    bool first = true;
    auto group = [&](const QString &pos, const QStringList &defs) {
        if (!first)
            out.append(',');
        first = false;
        out.append("{\"part_of_speech\":");
        appendJsonString(out, pos);
        out.append(",\"definitions\":" + jsonStringArray(defs) + "}");
    };
    if (!notes.isEmpty())
        group(QString(), notes);
    for (const DefinitionGroup &g : groups)
        group(g.partOfSpeech, g.definitions);
    out.append("]}");
    return out;
}

// Whole-word, case-insensitive occurrence of any of `needles` in `text`.
bool mentions(const QString &text, const QStringList &needles)
{
    const QString lower = text.toLower();
    for (const QString &n : needles) {
        qsizetype at = 0;
        while ((at = lower.indexOf(n, at)) >= 0) {
            const bool startOk = at == 0 || !lower[at - 1].isLetter();
            const qsizetype end = at + n.size();
            const bool endOk = end >= lower.size() || !lower[end].isLetter();
            if (startOk && endOk)
                return true;
            ++at;
        }
    }
    return false;
}

} // namespace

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
        if (w.parsed.groups.isEmpty() && w.parsed.formNotes.isEmpty())
            continue;
        words.push_back(std::move(w));
    }
    std::vector<std::string> utf8(words.size());
    for (size_t i = 0; i < words.size(); ++i)
        utf8[i] = words[i].key.toStdString();
    std::vector<size_t> order(words.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return utf8[a] < utf8[b]; });
    {
        std::vector<Word> sorted;
        sorted.reserve(words.size());
        std::vector<std::string> sortedUtf8;
        sortedUtf8.reserve(words.size());
        for (size_t i = 0; i < order.size(); ++i) {
            if (i > 0 && utf8[order[i]] == sortedUtf8.back())
                continue; // first row of a key wins
            sorted.push_back(std::move(words[order[i]]));
            sortedUtf8.push_back(std::move(utf8[order[i]]));
        }
        words = std::move(sorted);
        utf8 = std::move(sortedUtf8);
    }
    QHash<QString, int> byKey;
    for (size_t i = 0; i < words.size(); ++i)
        byKey.insert(words[i].key, int(i));

    // Base forms and ranks.
    for (size_t i = 0; i < words.size(); ++i) {
        Word &w = words[i];
        QString base = lookupKey(w.row->exchange.value(u'0'));
        if (base.isEmpty() && src.wordnet)
            base = src.wordnet->irregularBase(w.key);
        const int b = byKey.value(base, -1);
        if (b >= 0 && b != int(i))
            w.base = b;
        const int f = w.row->frq, c = w.row->bnc;
        w.rank = (f > 0 && c > 0) ? std::min(f, c) : std::max(f, c);
    }
    for (Word &w : words) {
        if (w.rank == 0 && w.base >= 0 && words[size_t(w.base)].rank > 0)
            w.rank = words[size_t(w.base)].rank;
        if (w.rank == 0)
            w.rank = (w.key.contains(u' ') ? 400000 : 300000) + w.key.size();
    }

    // Entries.
    out.english.resize(words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        Word &w = words[i];
        QStringList notes = w.parsed.formNotes;
        QList<DefinitionGroup> groups = w.parsed.groups;
        if (w.base >= 0) {
            const Word &b = words[size_t(w.base)];
            if (notes.isEmpty()) {
                QStringList labels;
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
                    auto same = std::find_if(groups.begin(), groups.end(),
                                             [&](const DefinitionGroup &g) { return g.partOfSpeech == bg.partOfSpeech; });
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
        if (phonetic.isEmpty())
            phonetic = src.pronunciations.value(w.key);
        const QStringList flat = flatDefinitions(notes, groups);
        CompiledWord &cw = out.english[i];
        cw.key = utf8[i];
        cw.rank = w.rank;
        cw.base = w.base;
        cw.entry = entryJson(phonetic, notes, groups);
        cw.translation = flatDefinitions({}, groups).value(0, flat.value(0));
        cw.candidate = candidateJson(w.row->word, flat.mid(0, kBriefDefinitions));
    }

    // Word forms, per headword: its base first when it has one, then the base's forms.
    auto formsOf = [&](int idx) {
        QList<QPair<QString, QStringList>> forms; // spelling → labels
        const Word &w = words[size_t(idx)];
        for (const char *c = kFormOrder; *c; ++c) {
            const QString label = formLabel(QChar(*c));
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
    auto addFeature = [&](size_t i, dictschema::Feature kind, const QByteArray &json) {
        out.features.push_back({uint32_t(i + 1), int(kind), json});
    };
    auto candidatesJson = [&](const QStringList &spellings) {
        QByteArray json("[");
        for (qsizetype k = 0; k < spellings.size(); ++k) {
            if (k)
                json.append(',');
            const int idx = byKey.value(spellings[k], -1);
            json.append(idx >= 0 ? out.english[size_t(idx)].candidate : candidateJson(spellings[k], {}));
        }
        json.append(']');
        return json;
    };
    // Related spellings ranked by frequency, known headwords only.
    auto rankedKnown = [&](const QStringList &list, const QStringList &exclude, int limit) {
        QStringList known;
        for (const QString &s : list) {
            const QString k = lookupKey(s);
            if (byKey.contains(k) && !exclude.contains(k) && !known.contains(k))
                known.append(k);
        }
        std::stable_sort(known.begin(), known.end(), [&](const QString &a, const QString &b) {
            return words[size_t(byKey.value(a))].rank < words[size_t(byKey.value(b))].rank;
        });
        return known.mid(0, limit);
    };
    QHash<QString, QStringList> groupMates;
    for (const QStringList &g : src.synonymGroups) {
        for (const QString &w : g)
            groupMates[w] += g;
    }

    for (size_t i = 0; i < words.size(); ++i) {
        const Word &w = words[i];
        const int baseIdx = w.base >= 0 ? w.base : int(i);
        const Word &b = words[size_t(baseIdx)];
        // Forms.
        {
            auto forms = formsOf(baseIdx);
            QByteArray json("[");
            bool any = false;
            auto add = [&](const QString &spell, const QStringList &labels) {
                if (any)
                    json.append(',');
                any = true;
                json.append(candidateJson(spell, labels));
            };
            if (!forms.isEmpty() && w.base >= 0)
                add(b.row->word, {formLabel(u'0')});
            for (const auto &[spell, labels] : forms)
                add(spell, labels);
            json.append(']');
            if (any)
                addFeature(i, dictschema::Feature::Form, json);
        }
        if (!src.wordnet)
            continue;
        QStringList selfAndForms{w.key, b.key};
        for (const auto &f : formsOf(baseIdx))
            selfAndForms.append(lookupKey(f.first));
        // Antonyms.
        QStringList antonyms = src.wordnet->antonyms(w.key);
        if (antonyms.isEmpty() && w.base >= 0)
            antonyms = src.wordnet->antonyms(b.key);
        antonyms = rankedKnown(antonyms, selfAndForms, kMaxAntonyms);
        if (!antonyms.isEmpty())
            addFeature(i, dictschema::Feature::Antonym, candidatesJson(antonyms));
        // Related words.
        QString lemma = w.key;
        QStringList related = src.wordnet->synonyms(lemma) + src.wordnet->associated(lemma) + groupMates.value(lemma);
        if (related.isEmpty() && w.base >= 0) {
            lemma = b.key;
            related = src.wordnet->synonyms(lemma) + src.wordnet->associated(lemma) + groupMates.value(lemma);
        }
        related = rankedKnown(related, selfAndForms, kMaxRelated);
        if (!related.isEmpty())
            addFeature(i, dictschema::Feature::Related, candidatesJson(related));
        // Examples that use the word or one of its forms.
        QStringList examples;
        for (const QString &e : src.wordnet->examples(w.base >= 0 && src.wordnet->examples(w.key).isEmpty() ? b.key : w.key)) {
            if (examples.size() < kMaxExamples && mentions(e, selfAndForms))
                examples.append(e);
        }
        if (!examples.isEmpty()) {
            QByteArray json("[");
            for (qsizetype k = 0; k < examples.size(); ++k) {
                if (k)
                    json.append(',');
                json.append("{\"source\":");
                appendJsonString(json, examples[k]);
                json.append(",\"translation\":\"\"}");
            }
            json.append(']');
            addFeature(i, dictschema::Feature::Example, json);
        }
    }

    // Spelling correction keys for frequent words.
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i].rank >= kRankedLimit || !isCorrectable(words[i].key))
            continue;
        for (const QString &d : spellingDeletes(words[i].key))
            out.fuzzy.emplace_back(d.toStdString(), uint32_t(i + 1));
    }
    std::sort(out.fuzzy.begin(), out.fuzzy.end());

    std::vector<IndexedWord> indexed(words.size());
    for (size_t i = 0; i < words.size(); ++i)
        indexed[i] = {utf8[i], words[i].rank, words[i].base};
    out.englishPrefixes = buildPrefixRows(indexed);
}

} // namespace wl::dictc
