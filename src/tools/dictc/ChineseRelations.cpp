/*
 * Finds related words and antonyms among Chinese words by comparing their English glosses.
 * coreGlosses() reduces a word's readings to a few short, normalised phrases, and
 * relateChineseWords() indexes the sufficiently frequent words by those phrases. Words that share
 * a phrase are related; words whose phrases oppose each other, according to the antonym callback,
 * are antonyms. Results are positions in the input list, best first and capped. A rare word can
 * receive suggestions without being offered as one, so the lists need not be symmetric.
 */
#include "tools/dictc/ChineseRelations.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <tuple>

namespace wl::dictc {
namespace {

constexpr int kGlossesPerReading = 4;
constexpr size_t kMaxRelated = 12;
constexpr size_t kMaxAntonyms = 8;
// Only headwords at least this frequent are offered. Single characters are held to a
// stricter bound: the rare ones are mostly literary or name characters.
constexpr int64_t kCharacterRankLimit = 3000;
// Ranks are positions by frequency, 1 being the most frequent, so a larger limit lets in rarer
// words.
constexpr int64_t kCompoundRankLimit = 40000;

// Glosses that send the reader elsewhere instead of giving a meaning.
bool isPointer(const QString &lowerGloss)
{
    // Matched as prefixes of a lower-cased gloss, so entries must be written in lower case.
    static const QStringList starts = {"variant of",
                                       "old variant of",
                                       "archaic variant of",
                                       "japanese variant of",
                                       "unofficial variant",
                                       "erhua variant",
                                       "used in",
                                       "see ",
                                       "surname ",
                                       "abbr. for",
                                       "cl:",
                                       "classifier",
                                       "also written",
                                       "also pr.",
                                       "same as",
                                       "also called",
                                       "equivalent to"};
    return std::any_of(starts.begin(), starts.end(), [&](const QString &s) { return lowerGloss.startsWith(s); });
}

// A gloss opening with a note such as "(literary)" or "(dialect)".
bool isMarkedUncommon(const QString &lowerGloss)
{
    static const QSet<QString> marks = {"literary",
                                        "dialect",
                                        "slang",
                                        "old",
                                        "archaic",
                                        "arch.",
                                        "internet slang",
                                        "onom.",
                                        "name",
                                        "used in place names",
                                        "bird species of china",
                                        "cantonese",
                                        "classical",
                                        "historical",
                                        "jocular",
                                        "obsolete",
                                        "loanword",
                                        "tw",
                                        "hk",
                                        "taiwan"};
    if (!lowerGloss.startsWith(u'('))
        return false;
    const qsizetype close = lowerGloss.indexOf(u')');
    // The whole note must match: "(literary) moon" is marked, "(literary or poetic) moon" is not.
    // Without a closing parenthesis nothing matches.
    return close > 0 && marks.contains(lowerGloss.mid(1, close - 1));
}

// "to look (at sth)" → "look"; empty when the gloss is no short plain English phrase.
QString normalGloss(const QString &lowerGloss)
{
    QString g;
    g.reserve(lowerGloss.size());
    // Nesting depth of parentheses; text is kept at depth 0 only. A stray ")" is dropped without
    // going below 0, and an unclosed "(" discards the rest.
    int depth = 0;
    for (QChar c : lowerGloss) {
        if (c == u'(')
            ++depth;
        else if (c == u')')
            depth = std::max(0, depth - 1);
        else if (depth == 0)
            g.append(c);
    }
    // Collapses the gaps that removed notes leave, so that equal phrases compare equal.
    g = g.simplified();
    while (!g.isEmpty() && (g.back() == u'.' || g.back() == u',' || g.back() == u' '))
        g.chop(1);
    // One leading word at most is removed: "to a degree" becomes "a degree", not "degree".
    for (const char *article : {"to ", "a ", "an ", "the "}) {
        if (g.startsWith(QLatin1String(article))) {
            g.remove(0, qsizetype(qstrlen(article)));
            break;
        }
    }
    // Up to three words pass: "be in a hurry" has three spaces and is rejected.
    if (g.size() < 2 || g[0] < u'a' || g[0] > u'z' || g.count(u' ') > 2)
        return {};
    // Digits, remaining punctuation and accented letters disqualify the phrase.
    for (QChar c : g) {
        if (!((c >= u'a' && c <= u'z') || c == u' ' || c == u'-' || c == u'\''))
            return {};
    }
    return g;
}

// A character with a grammatical reading ("(modal particle ...)", "(completed action
// marker)"): its other meanings are too remote to offer it as a relative of anything.
bool isFunctionCharacter(const QList<QPair<QString, QStringList>> &readings)
{
    for (const auto &[pinyin, definitions] : readings) {
        if (!pinyin.isEmpty() && pinyin[0].isUpper())
            continue;
        int seen = 0;
        for (const QString &d : definitions) {
            for (const QString &part : d.split(u';')) {
                // Looks at the first kGlossesPerReading parts of a reading, counted across its
                // definitions and with pointers included. The count starts again for the next
                // reading.
                if (seen++ == kGlossesPerReading)
                    break;
                if (part.contains(QLatin1String("particle"), Qt::CaseInsensitive)
                    || part.contains(QLatin1String("marker"), Qt::CaseInsensitive))
                    return true;
            }
            if (seen >= kGlossesPerReading)
                break;
        }
    }
    return false;
}

// Characters outside the Basic Multilingual Plane take two UTF-16 units, a surrogate pair, and
// still count as one.
bool isSingleCharacter(const QString &word)
{
    return word.size() == 1 || (word.size() == 2 && word[0].isHighSurrogate());
}

} // namespace

// Returns distinct phrases in the order first seen. The definitions "to begin; to start (sth)" and
// "to start" give "begin" and "start".
QStringList coreGlosses(const QList<QPair<QString, QStringList>> &readings)
{
    QStringList out;
    for (const auto &[pinyin, definitions] : readings) {
        if (!pinyin.isEmpty() && pinyin[0].isUpper())
            continue; // a proper noun
        QStringList glosses;
        for (const QString &d : definitions) {
            for (const QString &part : d.split(u';')) {
                const QString lower = part.trimmed().toLower();
                if (!lower.isEmpty() && !isPointer(lower))
                    glosses.append(lower);
            }
        }
        // A reading whose first meaning is archaic or dialect is that as a whole.
        if (glosses.isEmpty() || isMarkedUncommon(glosses.first()))
            continue;
        // The cap counts glosses before they are filtered, so when one of the first four is
        // unusable, the fifth does not move up.
        for (qsizetype i = 0; i < std::min<qsizetype>(glosses.size(), kGlossesPerReading); ++i) {
            if (isMarkedUncommon(glosses[i]))
                continue;
            const QString g = normalGloss(glosses[i]);
            if (!g.isEmpty() && !out.contains(g))
                out.append(g);
        }
    }
    return out;
}

ChineseRelationLists relateChineseWords(const std::vector<GlossedWord> &words, const EnglishAntonyms &antonyms)
{
    const size_t n = words.size();
    std::vector<QStringList> core(n);
    std::vector<bool> single(n);
    QHash<QString, std::vector<uint32_t>> byGloss; // gloss → offerable words, input order
    for (size_t i = 0; i < n; ++i) {
        core[i] = coreGlosses(words[i].readings);
        single[i] = isSingleCharacter(words[i].key);
        const int64_t limit = single[i] ? kCharacterRankLimit : kCompoundRankLimit;
        // Decides who may be offered, not who gets lists: core[i] is filled either way. Function
        // characters are barred here because one shared minor gloss would tie them to unrelated
        // words.
        if (words[i].rank > 0 && words[i].rank <= limit && !(single[i] && isFunctionCharacter(words[i].readings))) {
            for (const QString &g : core[i])
                byGloss[g].push_back(uint32_t(i));
        }
    }
    static const std::vector<uint32_t> none;
    // Returns a reference, to a shared empty list for an unknown gloss. byGloss must not change
    // from here on.
    auto withGloss = [&](const QString &gloss) -> const std::vector<uint32_t> & {
        const auto it = byGloss.constFind(gloss);
        return it == byGloss.cend() ? none : it.value();
    };
    QHash<QString, QStringList> antonymCache;
    // Many words share a gloss, so each answer of the callback is kept. The returned reference is
    // good until the next call, which may insert and move the stored values; both uses below
    // finish with it first.
    auto antonymsOf = [&](const QString &gloss) -> const QStringList & {
        auto it = antonymCache.find(gloss);
        if (it == antonymCache.end())
            it = antonymCache.insert(gloss, antonyms(gloss));
        return it.value();
    };

    ChineseRelationLists out;
    out.related.resize(n);
    out.antonyms.resize(n);
    for (size_t w = 0; w < n; ++w) {
        const QStringList &glosses = core[w];
        if (glosses.isEmpty())
            continue;
        // A traditional spelling can be a headword in its own right; it is the same word, so it is
        // no relative.
        auto excluded = [&](uint32_t c) { return c == w || words[w].traditionals.contains(words[c].key); };
        auto kindDiffers = [&](uint32_t c) { return single[c] != single[w]; };

        // Related: count shared glosses.
        QHash<uint32_t, int> shared;
        // Glosses are distinct within a word, so each shared one counts once: {look, see} against
        // {look, watch, see} gives 2.
        for (const QString &g : glosses) {
            for (uint32_t c : withGloss(g)) {
                if (!excluded(c))
                    ++shared[c];
            }
        }
        std::vector<uint32_t> related(shared.keyBegin(), shared.keyEnd());
        // More shared glosses first, then words of the same kind (single character or compound),
        // then the more frequent. The position breaks remaining ties, as the hash yields its keys
        // in no fixed order.
        std::sort(related.begin(), related.end(), [&](uint32_t a, uint32_t b) {
            return std::make_tuple(-shared.value(a), kindDiffers(a), words[a].rank, a)
                < std::make_tuple(-shared.value(b), kindDiffers(b), words[b].rank, b);
        });
        if (related.size() > kMaxRelated)
            related.resize(kMaxRelated);
        out.related[w] = std::move(related);

        // Antonyms: how many of the word's glosses the candidate opposes, and how many of
        // the candidate's glosses oppose the word's.
        const QSet<QString> own(glosses.begin(), glosses.end());
        QHash<uint32_t, int> score;
        for (const QString &g : glosses) {
            // A set, so a candidate reached through several antonyms of one gloss scores once for
            // that gloss.
            QSet<uint32_t> opposing;
            for (const QString &a : antonymsOf(g)) {
                for (uint32_t c : withGloss(a)) {
                    // A word that shares a meaning is never an antonym, even if the kMaxRelated
                    // cut removed it from the related list: `shared` still holds it.
                    if (!excluded(c) && !shared.contains(c))
                        opposing.insert(c);
                }
            }
            for (uint32_t c : opposing)
                ++score[c];
        }
        // Adds the reverse direction for candidates found above and finds no new ones. If "hot"
        // lists "cold", "warm" lists "cool" and both also hold in reverse, {hot, warm} against
        // {cold, cool} scores 2 + 2 = 4.
        for (auto it = score.begin(); it != score.end(); ++it) {
            for (const QString &h : core[it.key()]) {
                const QStringList &back = antonymsOf(h);
                if (std::any_of(back.begin(), back.end(), [&](const QString &a) { return own.contains(a); }))
                    ++it.value();
            }
        }
        std::vector<uint32_t> opposites(score.keyBegin(), score.keyEnd());
        // Here the kind comes before the score, unlike for related words: for a single character,
        // another character scoring 1 precedes a compound scoring 3.
        std::sort(opposites.begin(), opposites.end(), [&](uint32_t a, uint32_t b) {
            return std::make_tuple(kindDiffers(a), -score.value(a), words[a].rank, a)
                < std::make_tuple(kindDiffers(b), -score.value(b), words[b].rank, b);
        });
        if (opposites.size() > kMaxAntonyms)
            opposites.resize(kMaxAntonyms);
        out.antonyms[w] = std::move(opposites);
    }
    return out;
}

} // namespace wl::dictc
