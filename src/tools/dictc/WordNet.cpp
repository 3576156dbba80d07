/*
 * Loads the lexical database into memory and answers questions about a lemma's relations. load()
 * must succeed first: it stores the synsets, links their pointers by index and then fills the
 * lemma index and the exception list. The queries go from a lemma through sensesOf() to synset
 * indices, then gather words or examples from those synsets and their pointer targets. Results
 * keep the sense order because duplicates are dropped at their later occurrence.
 */
#include "tools/dictc/WordNet.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace wl::dictc {
namespace {

// Runs parallel to kPosChars: the same index gives a file's suffix and the letter that prefixes
// its offsets in the keys.
constexpr const char *kPosFiles[] = {"noun", "verb", "adj", "adv"};
constexpr char kPosChars[] = {'n', 'v', 'a', 'r'};

// Satellite adjectives ('s') share the adjective file with 'a', so both must map to 'a' for a
// pointer's key to match the one stored in m_byOffset. An unknown letter gives 0, which leads to a
// key that matches no synset.
char fileCharOf(QChar pos)
{
    switch (pos.unicode()) {
    case 'n': return 'n';
    case 'v': return 'v';
    case 'a':
    case 's': return 'a';
    case 'r': return 'r';
    default: return 0;
    }
}

// Brings words from the data, index and exception files to one form, so that they can be compared
// directly: "Ice_Cream" becomes "ice cream".
QString cleanLemma(QString w)
{
    // Adjective position markers: "(a)", "(p)", "(ip)".
    const qsizetype paren = w.indexOf(u'(');
    if (paren > 0)
        w.truncate(paren);
    w.replace(u'_', u' ');
    return w.toLower();
}

bool readLines(const QString &path, QStringList &lines, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return true;
}

void appendUnique(QStringList &list, const QString &w, const QString &exclude)
{
    if (w != exclude && !list.contains(w))
        list.append(w);
}

} // namespace

bool WordNet::load(const QString &dictDir, const QString &excDir, QString *error)
{
    // First pass: synsets and their pointers by offset.
    struct RawPointer {
        QChar symbol;
        QString target;
        int src;
        int tgt;
    };
    // Kept parallel to m_synsets: raw[k] holds the unresolved pointers of synset k, so both must
    // grow together.
    std::vector<std::vector<RawPointer>> raw;
    for (int p = 0; p < 4; ++p) {
        QStringList lines;
        if (!readLines(dictDir + QStringLiteral("/data.") + QLatin1String(kPosFiles[p]), lines, error))
            return false;
        for (const QString &line : lines) {
            if (line.startsWith(u' '))
                continue; // licence header
            const qsizetype bar = line.indexOf(u'|');
            // The text after the bar is the gloss. It is cut off here so that its words can't be
            // taken for fields.
            const QStringList t = line.left(bar < 0 ? line.size() : bar).split(u' ', Qt::SkipEmptyParts);
            if (t.size() < 4)
                continue;
            Synset s;
            s.type = char(t[2].at(0).unicode());
            bool ok = false;
            // The word count is hexadecimal, unlike the pointer count further on: "0b" means 11
            // words.
            const int wordCount = t[3].toInt(&ok, 16);
            int i = 4;
            // Each word is followed by an id that isn't needed, hence the step of two.
            for (int w = 0; w < wordCount && i + 1 < t.size(); ++w, i += 2)
                s.words.append(cleanLemma(t[i]));
            const int pointerCount = i < t.size() ? t[i].toInt() : 0;
            ++i;
            std::vector<RawPointer> ptrs;
            // A pointer takes four fields: symbol, offset, part of speech, and source and target
            // word numbers. The last packs two hex pairs, so "0102" links word 1 here to word 2
            // there, and "0000" links the whole synsets.
            for (int k = 0; k < pointerCount && i + 3 < t.size(); ++k, i += 4) {
                const QString &st = t[i + 3];
                ptrs.push_back({t[i].at(0), QChar(fileCharOf(t[i + 2].at(0))) + t[i + 1], st.left(2).toInt(nullptr, 16),
                                st.mid(2, 2).toInt(nullptr, 16)});
            }
            if (bar >= 0) {
                static const QRegularExpression quoted(QStringLiteral("\"([^\"]{3,200})\""));
                for (auto it = quoted.globalMatch(line.mid(bar + 1)); it.hasNext();)
                    s.examples.append(it.next().captured(1).trimmed());
            }
            // Offsets are only unique within one file, so the key starts with the file's letter.
            // The size is read before the push, which makes it the index of the synset about to be
            // added.
            m_byOffset.insert(QChar(kPosChars[p]) + t[0], int(m_synsets.size()));
            m_synsets.push_back(std::move(s));
            raw.push_back(std::move(ptrs));
        }
    }
    // Pointers can lead to synsets further down or in another file, so they are resolved only once
    // all four files are read. Those with no matching synset are dropped.
    for (size_t k = 0; k < m_synsets.size(); ++k) {
        for (const RawPointer &rp : raw[k]) {
            const int target = m_byOffset.value(rp.target, -1);
            if (target >= 0)
                m_synsets[k].pointers.push_back({rp.symbol, target, rp.src, rp.tgt});
        }
    }
    // Lemma index: senses in frequency order per part of speech.
    for (int p = 0; p < 4; ++p) {
        QStringList lines;
        if (!readLines(dictDir + QStringLiteral("/index.") + QLatin1String(kPosFiles[p]), lines, error))
            return false;
        for (const QString &line : lines) {
            if (line.startsWith(u' '))
                continue;
            const QStringList t = line.split(u' ', Qt::SkipEmptyParts);
            if (t.size() < 6)
                continue;
            const int synsetCount = t[2].toInt();
            const int ptrCount = t[3].toInt();
            // The pointer symbols in between vary in number and shift what follows. With ptrCount
            // 3, the tagged count is field 8 and the offsets start at field 9. A field that is
            // absent reads as an empty string, giving 0 or no offset.
            const int tagged = t.value(5 + ptrCount).toInt();
            QList<QString> offsets;
            for (int k = 0; k < synsetCount; ++k) {
                const QString off = t.value(6 + ptrCount + k);
                if (!off.isEmpty())
                    offsets.append(QChar(kPosChars[p]) + off);
            }
            // Appended rather than assigned, because a lemma can occur in several index files and
            // needs one entry for each part of speech.
            m_index[cleanLemma(t[0])].append({tagged, offsets});
        }
    }
    for (const char *pos : kPosFiles) {
        QStringList lines;
        if (!readLines(excDir + u'/' + QLatin1String(pos) + QStringLiteral(".exc"), lines, error))
            return false;
        for (const QString &line : lines) {
            const QStringList t = line.split(u' ', Qt::SkipEmptyParts);
            // Where a form is listed more than once, the first base read wins, with nouns read
            // before verbs, adjectives and adverbs.
            if (t.size() >= 2 && !m_exceptions.contains(cleanLemma(t[0])))
                m_exceptions.insert(cleanLemma(t[0]), cleanLemma(t[1]));
        }
    }
    return true;
}

QList<int> WordNet::sensesOf(const QString &lemma) const
{
    // Parts of speech with more sense-tagged uses first; stable otherwise.
    auto perPos = m_index.value(lemma);
    std::stable_sort(perPos.begin(), perPos.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<int> out;
    for (const auto &[tagged, offsets] : perPos) {
        for (const QString &off : offsets) {
            const int idx = m_byOffset.value(off, -1);
            if (idx >= 0)
                out.append(idx);
        }
    }
    return out;
}

QHash<QChar, int> WordNet::senseCounts(const QString &lemma) const
{
    QHash<QChar, int> out;
    // The first character of an offset key is its part of speech, and all offsets in one entry
    // share it.
    for (const auto &[tagged, offsets] : m_index.value(lemma)) {
        if (!offsets.isEmpty())
            out[offsets.first().at(0)] += int(offsets.size());
    }
    return out;
}

QStringList WordNet::synonyms(const QString &lemma) const
{
    QStringList out;
    for (int s : sensesOf(lemma)) {
        for (const QString &w : m_synsets[s].words)
            appendUnique(out, w, lemma);
    }
    return out;
}

QStringList WordNet::associated(const QString &lemma) const
{
    QStringList out;
    const QList<int> senses = sensesOf(lemma);
    for (qsizetype k = 0; k < senses.size(); ++k) {
        const Synset &s = m_synsets[senses[k]];
        // Word numbers in pointers start at 1, so a lemma not found among the words yields 0.
        const int self = int(s.words.indexOf(lemma)) + 1;
        for (const Pointer &p : s.pointers) {
            const bool lexicalMatch = p.source == 0 || p.source == self;
            // Similar and see-also links are always followed. Derivations count only if they
            // belong to this word or the whole synset, and broader terms are taken only from the
            // first two senses, which keeps rare senses from adding general words.
            const bool wanted = p.symbol == u'&' || p.symbol == u'^' || (p.symbol == u'+' && lexicalMatch)
                || (p.symbol == u'@' && k < 2);
            if (!wanted)
                continue;
            const Synset &t = m_synsets[p.target];
            if (p.targetWord > 0 && p.targetWord <= t.words.size())
                appendUnique(out, t.words[p.targetWord - 1], lemma);
            else
                for (const QString &w : t.words)
                    appendUnique(out, w, lemma);
        }
    }
    return out;
}

QStringList WordNet::antonyms(const QString &lemma) const
{
    QStringList out;
    const QList<int> senses = sensesOf(lemma);
    // Collects the opposites named by a synset's '!' pointers. With self above 0 only pointers
    // from that word count; 0 accepts those of any word.
    auto direct = [&](const Synset &s, int self, QStringList &into) {
        for (const Pointer &p : s.pointers) {
            if (p.symbol != u'!' || (self > 0 && p.source != self))
                continue;
            const Synset &t = m_synsets[p.target];
            if (p.targetWord > 0 && p.targetWord <= t.words.size())
                appendUnique(into, t.words[p.targetWord - 1], lemma);
        }
    };
    for (int idx : senses) {
        const Synset &s = m_synsets[idx];
        direct(s, int(s.words.indexOf(lemma)) + 1, out);
    }
    if (out.isEmpty()) {
        // Satellite adjectives take the antonyms of the head they are similar to.
        for (int idx : senses) {
            const Synset &s = m_synsets[idx];
            if (s.type != 's')
                continue;
            for (const Pointer &p : s.pointers) {
                // The head's words differ from the lemma, so 0 is passed to accept antonyms of any
                // of them. This runs only when no sense had a direct antonym.
                if (p.symbol == u'&')
                    direct(m_synsets[p.target], 0, out);
            }
        }
    }
    return out;
}

QStringList WordNet::examples(const QString &lemma) const
{
    QStringList out;
    for (int idx : sensesOf(lemma)) {
        for (const QString &e : m_synsets[idx].examples) {
            if (!out.contains(e))
                out.append(e);
        }
    }
    return out;
}

} // namespace wl::dictc
