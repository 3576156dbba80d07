/*
 * Packs a lookup answer into one run of UTF-16 units and rebuilds it from them. Packing walks the
 * answer twice with the same Writer: first into a Counter that finds the size, then into a Filler
 * that writes into a block of exactly that size. Unpacking walks the units once with a Reader. The
 * format carries no field names, so Writer and Reader must visit the parts and their fields in the
 * same order; a change to one needs the same change in the other.
 */
#include "engine/CompactAnswer.h"

#include <algorithm>

namespace wl {
namespace {

// Layout: a unit of flags (which parts are there), then each part present, in the order of
// LookupAnswer. A count or a string's length is one unit below 0x8000, else two (the high
// bit of the first marks the pair); a string's units follow its length.
enum Part : char16_t { Word = 1, Translations = 2, Candidates = 4, Examples = 8 };

// Writes the layout through `put` (units) and `putString`; run once to count the units and
// once to write them into a block of that size.
template <typename Sink>
class Writer
{
public:
    explicit Writer(Sink &sink)
        : m_sink(sink)
    {
    }
    void count(qsizetype n)
    {
        // 40000 (0x9C40) becomes 0x8001, 0x1C40: the upper bits with the mark, then the low 15
        // bits. Two units hold values up to 2^30 - 1.
        if (n < 0x8000) {
            m_sink.put(char16_t(n));
        } else {
            m_sink.put(char16_t(0x8000 | ((n >> 15) & 0x7FFF)));
            m_sink.put(char16_t(n & 0x7FFF));
        }
    }
    void string(const QString &s)
    {
        count(s.size());
        m_sink.put(s);
    }
    void strings(const QStringList &list)
    {
        count(list.size());
        for (const QString &s : list)
            string(s);
    }
    void explains(const QList<WordExplain> &list)
    {
        count(list.size());
        for (const WordExplain &e : list) {
            string(e.partOfSpeech);
            strings(e.definitions);
        }
    }
    void answer(const LookupAnswer &answer)
    {
        // A word with examples gives 1 + 8 = 9. The flags record presence, not content, so a list
        // that is present but empty is written as a count of 0 and stays distinct from an absent
        // one.
        count((answer.word ? Word : 0) | (answer.translations ? Translations : 0) | (answer.candidates ? Candidates : 0)
              | (answer.examples ? Examples : 0));
        if (answer.word) {
            strings(answer.word->phonetics);
            explains(answer.word->explains);
        }
        if (answer.translations)
            strings(*answer.translations);
        if (answer.candidates) {
            count(answer.candidates->size());
            for (const AnswerCandidate &c : *answer.candidates) {
                string(c.spell);
                explains(c.explains);
            }
        }
        if (answer.examples) {
            count(answer.examples->size());
            for (const WordExample &e : *answer.examples) {
                string(e.source);
                string(e.translation);
            }
        }
    }

private:
    // Held by reference, so the totals or the write position remain in the caller's sink after the
    // walk.
    Sink &m_sink;
};

struct Counter {
    qsizetype units = 0;
    void put(char16_t) { ++units; }
    void put(const QString &s) { units += s.size(); }
};

// Does no bounds check: the block must already have the size Counter found for the same answer.
struct Filler {
    QChar *at;
    void put(char16_t unit) { *at++ = QChar(unit); }
    void put(const QString &s)
    {
        std::copy(s.constBegin(), s.constEnd(), at);
        at += s.size();
    }
};

// Walks the units forward once. It keeps bare pointers, so the string it was given must outlive it
// and stay unmodified.
class Reader
{
public:
    explicit Reader(const QString &in)
        : m_at(in.constData())
        , m_end(in.constData() + in.size())
    {
    }
    qsizetype count()
    {
        // Past the end a count reads as 0, which makes the strings and lists that follow empty.
        if (m_at >= m_end)
            return 0;
        const char16_t first = (m_at++)->unicode();
        if (!(first & 0x8000))
            return first;
        if (m_at >= m_end)
            return 0;
        // Reverses the pair: 0x8001, 0x1C40 gives (1 << 15) | 0x1C40 = 40000.
        return (qsizetype(first & 0x7FFF) << 15) | (m_at++)->unicode();
    }
    QString string()
    {
        // The length is capped at the units left, so a string cannot run beyond the end.
        const qsizetype n = std::min<qsizetype>(count(), m_end - m_at);
        QString s(m_at, n);
        m_at += n;
        return s;
    }
    QStringList strings()
    {
        QStringList list;
        const qsizetype n = count();
        list.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            list.append(string());
        return list;
    }
    QList<WordExplain> explains()
    {
        QList<WordExplain> list;
        const qsizetype n = count();
        list.reserve(n);
        for (qsizetype i = 0; i < n; ++i) {
            WordExplain e;
            e.partOfSpeech = string();
            e.definitions = strings();
            list.append(std::move(e));
        }
        return list;
    }

private:
    const QChar *m_at;
    const QChar *m_end;
};

} // namespace

CompactAnswer::CompactAnswer(const LookupAnswer &answer)
{
    Counter counter;
    Writer(counter).answer(answer);
    // Must come before data() is taken, since resizing may move the block.
    m_units.resize(counter.units);
    Filler filler{m_units.data()};
    Writer(filler).answer(answer);
}

LookupAnswer CompactAnswer::unpacked() const
{
    LookupAnswer answer;
    // A packed answer has at least its flags unit, even with no parts, so no units at all means
    // nothing was packed.
    if (m_units.isEmpty())
        return answer;
    Reader r(m_units);
    const qsizetype parts = r.count();
    // The parts are read in the order they were written, not by position: leaving one unread would
    // make the next start at the wrong unit.
    if (parts & Word) {
        AnswerWord word;
        word.phonetics = r.strings();
        word.explains = r.explains();
        answer.word = std::move(word);
    }
    if (parts & Translations)
        answer.translations = r.strings();
    if (parts & Candidates) {
        QList<AnswerCandidate> list;
        const qsizetype n = r.count();
        list.reserve(n);
        for (qsizetype i = 0; i < n; ++i) {
            AnswerCandidate c;
            c.spell = r.string();
            c.explains = r.explains();
            list.append(std::move(c));
        }
        answer.candidates = std::move(list);
    }
    if (parts & Examples) {
        QList<WordExample> list;
        const qsizetype n = r.count();
        list.reserve(n);
        for (qsizetype i = 0; i < n; ++i) {
            WordExample e;
            e.source = r.string();
            e.translation = r.string();
            list.append(std::move(e));
        }
        answer.examples = std::move(list);
    }
    return answer;
}

} // namespace wl
