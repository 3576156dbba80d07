// Text diff: the documented cases as one table, the word tokenizer, and a cross-check of the
// fast diff against a slow reference that follows the edit-script steps literally (every path
// owns a full copy of its components) on many seeded random inputs.
#include "assistant/diff/TextDiff.h"
#include "assistant/diff/TextTokens.h"

#include <QRandomGenerator>
#include <QTest>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <map>
#include <optional>

using namespace wl;

// Sends text pairs through run() to the diff under test and compares the resulting segments, each
// holding text, a token count and two flags. Table rows fix exact scripts, so an equally short
// script of another shape fails. Random pairs must give the same segments as ref::diff(), while
// the last two tests rebuild both texts from the segments instead. Large inputs run on a separate
// thread with a time limit. The random generators have fixed seeds, so a failure repeats. The
// segment type is declared to Qt's meta-type system so that expected scripts can travel through
// test tables.
Q_DECLARE_METATYPE(wl::DiffSegment)

namespace {

// Test tables carry this as an int and cast it back with Mode(mode), so the columns need no
// meta-type for the enum.
enum class Mode { Words, Chars, CharsIgnoreCase };

// The count is in tokens, not characters: in word mode "the cat sat" has length 11 but count 5,
// because each space run is a token too.
DiffSegment common(const QString &v, int n)
{
    return {v, n, false, false};
}
DiffSegment added(const QString &v, int n)
{
    return {v, n, true, false};
}
DiffSegment removed(const QString &v, int n)
{
    return {v, n, false, true};
}

// Puts a whole script on one line for failure messages, with line breaks shown as escapes. A
// change from "cat" to "dog" by characters reads -"cat"/3 +"dog"/3, the number being the token
// count.
QString describe(const DiffSegments &segments)
{
    QStringList parts;
    for (const DiffSegment &s : segments) {
        QString v = s.value;
        v.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
        parts << QStringLiteral("%1\"%2\"/%3").arg(s.added ? "+" : s.removed ? "-" : "=", v).arg(s.count);
    }
    return parts.join(QLatin1String(" "));
}

DiffSegments run(Mode mode, const QString &oldText, const QString &newText)
{
    switch (mode) {
    case Mode::Words: return diffWords(oldText, newText);
    case Mode::Chars: return diffChars(oldText, newText);
    case Mode::CharsIgnoreCase: return diffChars(oldText, newText, CharDiffOptions{true});
    }
    // Reached just for a value outside the enumerators, since each of them returns from the
    // switch.
    return {};
}

// ---- Reference: the documented steps, written out without any shortcut ----------------------

namespace ref {

// Whitespace by its definition: the listed controls and separators plus category Zs.
bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    // U+FEFF, U+2028 and U+2029 are not in category Zs, so the category test would miss them and
    // they have to be listed.
    return u == 0x09 || u == 0x0B || u == 0x0C || u == 0x0D || u == 0x0A || u == 0xFEFF || u == 0x2028 || u == 0x2029
        || c.category() == QChar::Separator_Space;
}

bool allSpace(const QString &s)
{
    // True for an empty string as well. The trailing fold in diff() depends on this when it
    // compares a segment with QString().
    return std::all_of(s.begin(), s.end(), isSpace);
}

bool wordChar(QChar c)
{
    // The limit of 128 comes first in importance: isLetterOrNumber() also accepts é or 中, and
    // those must count as non-word here so that a cut falls between them and ASCII letters.
    return c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_'));
}

bool latinLetter(QChar c)
{
    const char16_t u = c.unicode();
    // The ranges are taken whole, so × (U+00D7) counts as a letter although it is a sign, while
    // the caron U+02C7 falls in the gap between two ranges. The tokenizer table has a row for
    // each.
    return (u < 128 && c.isLetter()) || (u >= 0xC0 && u <= 0x2C6) || (u >= 0x2C8 && u <= 0x2D7)
        || (u >= 0x2DE && u <= 0x2FF) || (u >= 0x1E00 && u <= 0x1EFF);
}

// Cut positions and stretches between them, then joins of Latin-letter neighbours.
QStringList wordTokens(const QString &t)
{
    const int n = int(t.size());
    // One flag per gap between units, plus both ends: cut[i] means a token starts at i, and cut[n]
    // closes the last one. For empty text the vector has a single flag and the loops below do
    // nothing.
    std::vector<bool> cut(std::size_t(n) + 1, false);
    cut[0] = cut[std::size_t(n)] = true;
    // Each of these units is a token by itself, even when repeated, so "\n\n" gives two tokens
    // while two spaces give one.
    const QString singles = QStringLiteral("\r\n()[]{}'\"");
    // CR and LF are whitespace but are kept out of runs; they already stand alone through singles.
    auto runSpace = [&](int i) { return isSpace(t[i]) && t[i] != QLatin1Char('\r') && t[i] != QLatin1Char('\n'); };
    for (int i = 0; i < n; ++i) {
        if (singles.contains(t[i]))
            cut[std::size_t(i)] = cut[std::size_t(i) + 1] = true;
        // Both ends of a run need a cut of their own. The word test below sees no difference
        // between a space and a comma, so without these ", " would stay one token.
        if (runSpace(i) && (i == 0 || !runSpace(i - 1)))
            cut[std::size_t(i)] = true;
        if (runSpace(i) && (i + 1 == n || !runSpace(i + 1)))
            cut[std::size_t(i) + 1] = true;
        // Two neighbouring non-word units get no cut from this test, which is why a Chinese run,
        // or an emoji followed by "!", stays in one piece.
        if (i > 0 && wordChar(t[i - 1]) != wordChar(t[i]))
            cut[std::size_t(i)] = true;
    }
    QStringList stretches;
    int from = 0;
    for (int i = 1; i <= n; ++i)
        if (cut[std::size_t(i)]) {
            stretches << t.mid(from, i - from);
            from = i;
        }
    auto latin = [](const QString &s) { return !s.isEmpty() && std::all_of(s.begin(), s.end(), latinLetter); };
    QStringList out;
    for (const QString &s : stretches) {
        // Joining compares with the token built so far, so it carries on over several stretches:
        // "naïve" is cut into na, ï, ve and grows to naï, then naïve. Both sides must be Latin
        // letters throughout, so "a_" and "é" stay apart, as do "a" and "é,".
        if (!out.isEmpty() && latin(out.last()) && latin(s))
            out.last() += s;
        else
            out << s;
    }
    out.removeAll(QString());
    return out;
}

// One token per UTF-16 unit, so a character outside the BMP yields two tokens.
QStringList charTokens(const QString &t)
{
    QStringList out;
    for (QChar c : t)
        out << QString(c);
    return out;
}

// A run of equal steps. Both flags false means the tokens are common; the text itself is cut out
// of the token lists once a path has won.
struct Component {
    int count;
    bool added;
    bool removed;
};

// newPos is the index of the last new token consumed, -1 before the first. The old position is not
// stored: on diagonal k it is newPos - k, so a path has meaning only together with its k.
struct Path {
    int newPos;
    std::vector<Component> components;
};

// Searches by number of edits d, keeping for each diagonal k the path that got furthest. The first
// path to consume both token lists supplies the components, which are then turned into segments.
// Since d grows by one, the script found has the fewest added and removed tokens.
DiffSegments diff(Mode mode, const QString &oldText, const QString &newText)
{
    const QStringList O = mode == Mode::Words ? wordTokens(oldText) : charTokens(oldText);
    const QStringList W = mode == Mode::Words ? wordTokens(newText) : charTokens(newText);
    const int N = int(O.size());
    const int M = int(W.size());
    // Used both for matching tokens and for the fold at the end. In word mode any two whitespace
    // tokens match, so a tab equals a line break. With ignoreCase, full lower-case strings are
    // compared: İ becomes two units and so cannot match a plain i.
    auto equal = [&](const QString &a, const QString &b) {
        if (a == b)
            return true;
        if (mode == Mode::Words)
            return allSpace(a) && allSpace(b);
        return mode == Mode::CharsIgnoreCase && a.toLower() == b.toLower();
    };
    // Extends the last component when it has the same flags, so three additions in a row become
    // one component with count 3 rather than three segments.
    auto step = [](Path &p, bool add, bool rem) {
        if (!p.components.empty() && p.components.back().added == add && p.components.back().removed == rem)
            ++p.components.back().count;
        else
            p.components.push_back({1, add, rem});
    };
    // Follows matching tokens without spending an edit. Both positions advance together, so k
    // stays the same. Its component needs no merging, because a path either is empty or has just
    // gained an added or removed one from step().
    auto slide = [&](Path &p, int k) {
        int c = 0;
        while (p.newPos + 1 < M && p.newPos - k + 1 < N && equal(W[p.newPos + 1], O[p.newPos - k + 1])) {
            ++p.newPos;
            ++c;
        }
        if (c)
            p.components.push_back({c, false, false});
    };
    auto done = [&](const Path &p, int k) { return p.newPos + 1 >= M && p.newPos - k + 1 >= N; };

    Path first{-1, {}};
    slide(first, 0);
    // Covers equal texts and the pair of empty texts, which gives one common segment with count 0.
    // The search below relies on this exit: with N + M equal to 0 its loop would not run and there
    // would be no result to read.
    if (done(first, 0))
        return {common(W.join(QString()), M)};

    std::optional<std::vector<Component>> result;
    std::map<int, Path> previous{{0, first}};
    // Removing each old token and adding each new one takes N + M edits, so a path is complete by
    // then and result holds a value after the loop.
    for (int d = 1; d <= N + M && !result; ++d) {
        std::map<int, Path> current;
        // An edit moves a path to a neighbouring diagonal, so after d edits only diagonals with
        // the parity of d can be reached. The ascending order matters too: if several diagonals
        // finish at the same d, the lowest k wins.
        for (int k = -d; k <= d && !result; k += 2) {
            std::optional<Path> A;
            if (auto it = previous.find(k - 1); it != previous.end()) {
                A = it->second;
                // The path on k - 1 has no further use in this round, whereas the one on k + 1
                // must stay: it is the addition candidate when k moves up by 2.
                previous.erase(it);
            }
            std::optional<Path> R;
            if (auto it = previous.find(k + 1); it != previous.end())
                R = it->second;
            const bool canAdd = A && A->newPos + 1 < M;
            // R lies on k + 1, so its next old token has index newPos - k. The upper limit stops a
            // path that has used up the old text from removing more.
            const bool canRemove = R && R->newPos - k >= 0 && R->newPos - k < N;
            if (!canAdd && !canRemove)
                continue;
            Path p;
            // Removal wins only if its path is strictly ahead in the new text, or if no addition
            // is possible. For "ab" to "bb" both paths reach diagonal 0 with newPos 0, so the
            // addition is taken: a removed, b common, b added. Using <= here would change the
            // expected scripts.
            if (!canAdd || (canRemove && A->newPos < R->newPos)) {
                p = *R;
                step(p, false, true);
            } else {
                p = *A;
                // The step uses up one new token and no old one, which is what moves the path from
                // k - 1 to k. A removal leaves newPos alone, and the smaller k then accounts for
                // the old token.
                ++p.newPos;
                step(p, true, false);
            }
            slide(p, k);
            if (done(p, k))
                result = p.components;
            else
                current[k] = p;
        }
        previous = std::move(current);
    }

    DiffSegments segs;
    int np = 0;
    int op = 0;
    for (const Component &c : *result) {
        if (c.removed) {
            segs.append(removed(O.mid(op, c.count).join(QString()), c.count));
            op += c.count;
            // Puts a removal ahead of the addition it touches. An addition followed by a common
            // run and then a removal is left as it is, because the segment before the removal is
            // then not an addition.
            if (segs.size() > 1 && segs[segs.size() - 2].added)
                segs.swapItemsAt(segs.size() - 2, segs.size() - 1);
        } else {
            // Common text is taken from the new tokens, so the new casing and whitespace show up
            // in the result. The old position still has to advance, or later removals would cut
            // out the wrong tokens.
            segs.append({W.mid(np, c.count).join(QString()), c.count, c.added, false});
            np += c.count;
            if (!c.added)
                op += c.count;
        }
    }
    // Folds a trailing whitespace-only change into the segment before it. Only the value grows: "a
    // b" to "a b " gives one common segment "a b " whose count stays 3. In the character modes an
    // empty string matches no text, so nothing folds, and a lone segment has nothing to fold into.
    if (segs.size() > 1 && (segs.last().added || segs.last().removed) && equal(QString(), segs.last().value)) {
        segs[segs.size() - 2].value += segs.last().value;
        segs.removeLast();
    }
    return segs;
}

} // namespace ref

// Random text from a small pool of pieces chosen to collide often: case pairs, a unit that
// lower-cases to two units, surrogate pairs, every kind of whitespace and separator, accented
// letters, digits and underscores next to letters.
QString randomText(QRandomGenerator &rng, const QStringList &pool, int maxPieces)
{
    QString s;
    // The upper bound of bounded() is exclusive, hence the + 1. Zero pieces are possible, so empty
    // texts take part in the random tests.
    const int n = int(rng.bounded(maxPieces + 1));
    for (int i = 0; i < n; ++i)
        s += pool.at(qsizetype(rng.bounded(int(pool.size()))));
    return s;
}

// A copy of `base` with a few pieces replaced, inserted or deleted, as a rewrite would have.
QString edited(QRandomGenerator &rng, const QString &base, const QStringList &pool)
{
    QString s = base;
    // Zero to three edits, so some pairs come out identical and take the early exit.
    const int edits = int(rng.bounded(4));
    for (int e = 0; e < edits; ++e) {
        // Positions count UTF-16 units and include the end of the text. An edit can therefore
        // split a surrogate pair, leaving lone halves for the diff to handle.
        const int at = int(rng.bounded(int(s.size()) + 1));
        const int len = int(rng.bounded(4));
        // The length is cut to what remains after at. With len 0 this inserts, and with an empty
        // replacement it deletes.
        s.replace(at, std::min(len, int(s.size()) - at), randomText(rng, pool, 2));
    }
    return s;
}

const QStringList charPool = {
    u"a"_qs,
    u"A"_qs,
    u"b"_qs,
    u"B"_qs,
    u"c"_qs,
    u" "_qs,
    u"\n"_qs,
    u"\u0130"_qs /* İ */,
    u"i"_qs,
    u"i\u0307"_qs,
    u"\u00e9"_qs,
    u"\u00c9"_qs,
    u"\U00010400"_qs,
    u"\U00010428"_qs,
    u"\u4e2d"_qs,
    u"\u6587"_qs,
    u"\u00df"_qs,
    u"\u03a3"_qs,
    u"\u03c3"_qs,
    u"\u03c2"_qs,
    u"\u212a"_qs /* Kelvin */,
    u"k"_qs,
    u"\u01c5"_qs /* Dž */,
    u"\u01c6"_qs,
};

const QStringList wordPool = {
    u"a"_qs,          u"b"_qs,      u"ab"_qs,
    u"A"_qs,          u" "_qs,      u"  "_qs,
    u"\n"_qs,         u"\r\n"_qs,   u"\r"_qs,
    u"\t"_qs,         u"'"_qs,      u"\""_qs,
    u"("_qs,          u")"_qs,      u"["_qs,
    u"}"_qs,          u"\u00e9"_qs, u"caf"_qs,
    u"na"_qs,         u"\u00ef"_qs, u"ve"_qs,
    u"1"_qs,          u"_"_qs,      u"x_1"_qs,
    u","_qs,          u"."_qs,      u"\u4e2d\u6587"_qs,
    u"don't"_qs,      u"\u00a0"_qs, u"\u3000"_qs,
    u"\u00d7"_qs,     u"\u02c7"_qs, u"\u1e9e"_qs,
    u"\u2028"_qs,     u"\ufeff"_qs, u"-"_qs,
    u"\U0001F600"_qs,
};

} // namespace

// Qt Test runs the private slots as tests, and a slot named with the suffix _data fills the rows
// for the test of the same name. Renaming one of such a pair means renaming the other.
class TestTextDiff : public QObject
{
    Q_OBJECT

private slots:
    void documentedCases_data();
    void documentedCases();
    void wordTokens_data();
    void wordTokens();
    void characterTokensAreCodeUnits();
    void everyUnitEqualsItsLowerCaseForm();
    void matchesReferenceOnRandomTexts_data();
    void matchesReferenceOnRandomTexts();
    void reconstructsBothTexts();
    void largeTextsGetAnExactScriptInBoundedWork_data();
    void largeTextsGetAnExactScriptInBoundedWork();
};

void TestTextDiff::documentedCases_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<DiffSegments>("expected");
    const int W = int(Mode::Words), C = int(Mode::Chars), CI = int(Mode::CharsIgnoreCase);

    QTest::newRow("identical words") << W << u"the cat sat"_qs << u"the cat sat"_qs
                                     << DiffSegments{common(u"the cat sat"_qs, 5)};
    QTest::newRow("identical chars") << C << u"abc"_qs << u"abc"_qs << DiffSegments{common(u"abc"_qs, 3)};
    // Eleven units match without regard to case, and the value must be the new text's.
    QTest::newRow("case only, ignoreCase keeps new casing")
        << CI << u"Hello World"_qs << u"hello WORLD"_qs << DiffSegments{common(u"hello WORLD"_qs, 11)};
    QTest::newRow("case only, case counts")
        << C << u"Ab"_qs << u"ab"_qs << DiffSegments{removed(u"A"_qs, 1), added(u"a"_qs, 1), common(u"b"_qs, 1)};
    QTest::newRow("two empty words") << W << QString() << QString() << DiffSegments{common(QString(), 0)};
    QTest::newRow("two empty chars") << C << QString() << QString() << DiffSegments{common(QString(), 0)};
    QTest::newRow("empty old") << C << QString() << u"abc"_qs << DiffSegments{added(u"abc"_qs, 3)};
    QTest::newRow("empty new") << C << u"abc"_qs << QString() << DiffSegments{removed(u"abc"_qs, 3)};
    QTest::newRow("empty old words") << W << QString() << u"a b"_qs << DiffSegments{added(u"a b"_qs, 3)};
    QTest::newRow("empty new words") << W << u"a b"_qs << QString() << DiffSegments{removed(u"a b"_qs, 3)};
    QTest::newRow("cat/dog") << C << u"cat"_qs << u"dog"_qs << DiffSegments{removed(u"cat"_qs, 3), added(u"dog"_qs, 3)};
    QTest::newRow("two spaces equal one")
        << W << u"Hello  world"_qs << u"Hello world"_qs << DiffSegments{common(u"Hello world"_qs, 3)};
    QTest::newRow("trailing space folds") << W << u"a b"_qs << u"a b "_qs << DiffSegments{common(u"a b "_qs, 3)};
    QTest::newRow("trailing space removed folds")
        << W << u"a b "_qs << u"a b"_qs << DiffSegments{common(u"a b "_qs, 3)};
    // CR, LF and LF are three added tokens that form one whitespace segment, so they fold together
    // and the count remains 3.
    QTest::newRow("trailing newlines fold")
        << W << u"a b"_qs << u"a b\r\n\n"_qs << DiffSegments{common(u"a b\r\n\n"_qs, 3)};
    QTest::newRow("trailing word change does not fold")
        << W << u"a b"_qs << u"a c"_qs << DiffSegments{common(u"a "_qs, 2), removed(u"b"_qs, 1), added(u"c"_qs, 1)};
    // The same kind of addition as above, but it is the only segment, so there is nothing before
    // it to fold into.
    QTest::newRow("only whitespace added to empty stays")
        << W << QString() << u"  "_qs << DiffSegments{added(u"  "_qs, 1)};
    // A line break is whitespace like a space: the common segment carries the new text's.
    QTest::newRow("newline against space")
        << W << u"one two"_qs << u"one\ntwo"_qs << DiffSegments{common(u"one\ntwo"_qs, 3)};
    // CR LF is two tokens, LF one: one whitespace token is left over and added.
    QTest::newRow("CR LF against LF") << W << u"a\r\nb"_qs << u"a\nb"_qs
                                      << DiffSegments{common(u"a\n"_qs, 2), removed(u"\n"_qs, 1), common(u"b"_qs, 1)};
    QTest::newRow("LF against CR LF") << W << u"a\nb"_qs << u"a\r\nb"_qs
                                      << DiffSegments{common(u"a\r"_qs, 2), added(u"\n"_qs, 1), common(u"b"_qs, 1)};
    QTest::newRow("CR LF against LF, chars")
        << C << u"a\r\nb"_qs << u"a\nb"_qs
        << DiffSegments{common(u"a"_qs, 1), removed(u"\r"_qs, 1), common(u"\nb"_qs, 2)};
    // Removal listed before the addition it directly follows.
    QTest::newRow("replacement in the middle")
        << W << u"the cat sat"_qs << u"the dog sat"_qs
        << DiffSegments{common(u"the "_qs, 2), removed(u"cat"_qs, 1), added(u"dog"_qs, 1), common(u" sat"_qs, 2)};
    QTest::newRow("accented word is one token")
        << W << u"caf\u00e9 au lait"_qs << u"cafe au lait"_qs
        << DiffSegments{removed(u"caf\u00e9"_qs, 1), added(u"cafe"_qs, 1), common(u" au lait"_qs, 4)};
    // None of these units is an ASCII word character or a Latin letter, so the run is a single
    // token and one changed character replaces all of it.
    QTest::newRow("Chinese run is one word")
        << W << u"\u6211\u559c\u6b22\u4f60"_qs << u"\u6211\u7231\u4f60"_qs
        << DiffSegments{removed(u"\u6211\u559c\u6b22\u4f60"_qs, 1), added(u"\u6211\u7231\u4f60"_qs, 1)};
    QTest::newRow("Chinese chars") << C << u"\u6211\u559c\u6b22\u4f60"_qs << u"\u6211\u7231\u4f60"_qs
                                   << DiffSegments{common(u"\u6211"_qs, 1), removed(u"\u559c\u6b22"_qs, 2),
                                                   added(u"\u7231"_qs, 1), common(u"\u4f60"_qs, 1)};
    // Outside the BMP a character is two units; 𐐀 and 𐐨 share their high surrogate, and
    // ignoreCase lower-cases unit by unit, so only the low surrogates differ.
    QTest::newRow("surrogate pairs") << C << u"a\U0001F600"_qs << u"a\U0001F601"_qs
                                     << DiffSegments{common(u"a\xD83D"_qs, 2), removed(u"\xDE00"_qs, 1),
                                                     added(u"\xDE01"_qs, 1)};
    QTest::newRow("non-BMP case pair under ignoreCase")
        << CI << u"\U00010400"_qs << u"\U00010428"_qs
        << DiffSegments{common(u"\xD801"_qs, 1), removed(u"\xDC00"_qs, 1), added(u"\xDC28"_qs, 1)};
    // İ lower-cases to i + U+0307, so it is not equal to i even under ignoreCase.
    QTest::newRow("dotted capital I is not i")
        << CI << u"\u0130"_qs << u"i"_qs << DiffSegments{removed(u"\u0130"_qs, 1), added(u"i"_qs, 1)};
    // U+212A lower-cases to the ordinary k, a single unit, so unlike İ it matches.
    QTest::newRow("Kelvin sign is k") << CI << u"\u212a"_qs << u"k"_qs << DiffSegments{common(u"k"_qs, 1)};
    QTest::newRow("case pair new in Unicode 16")
        << CI << u"\ua7dc"_qs << u"\u019b"_qs << DiffSegments{common(u"\u019b"_qs, 1)};
    // Σ lower-cases to σ, but ς is already lower case and stays ς, so the second pair differs even
    // with ignoreCase.
    QTest::newRow("sigma forms") << CI << u"\u03a3\u03c2"_qs << u"\u03c3\u03c3"_qs
                                 << DiffSegments{common(u"\u03c3"_qs, 1), removed(u"\u03c2"_qs, 1),
                                                 added(u"\u03c3"_qs, 1)};
    // Sliding from the start takes the common prefix first.
    QTest::newRow("insertion after repeated token")
        << C << u"a"_qs << u"aa"_qs << DiffSegments{common(u"a"_qs, 1), added(u"a"_qs, 1)};
    QTest::newRow("removal after repeated token")
        << C << u"aa"_qs << u"a"_qs << DiffSegments{common(u"a"_qs, 1), removed(u"a"_qs, 1)};
    // Paths on both neighbouring diagonals reach the same new position: the addition path wins.
    QTest::newRow("tie-break: addition wins")
        << C << u"ab"_qs << u"bb"_qs << DiffSegments{removed(u"a"_qs, 1), common(u"b"_qs, 1), added(u"b"_qs, 1)};
    QTest::newRow("tie-break: addition wins, longer")
        << C << u"ba"_qs << u"aaa"_qs << DiffSegments{removed(u"b"_qs, 1), common(u"a"_qs, 1), added(u"aa"_qs, 2)};
    // The removal path reaches further: removal taken; not adjacent to the addition, no swap.
    QTest::newRow("removal reaches further")
        << C << u"ab"_qs << u"ba"_qs << DiffSegments{added(u"b"_qs, 1), common(u"a"_qs, 1), removed(u"b"_qs, 1)};
    QTest::newRow("abcabba/cbabac") << C << u"abcabba"_qs << u"cbabac"_qs
                                    << DiffSegments{removed(u"a"_qs, 1), added(u"c"_qs, 1),   common(u"b"_qs, 1),
                                                    removed(u"c"_qs, 1), common(u"ab"_qs, 2), removed(u"b"_qs, 1),
                                                    common(u"a"_qs, 1),  added(u"c"_qs, 1)};
}

void TestTextDiff::documentedCases()
{
    QFETCH(int, mode);
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(DiffSegments, expected);
    const DiffSegments got = run(Mode(mode), oldText, newText);
    // The readable form is compared first so that a mismatch prints both scripts. The second
    // comparison catches what that form hides, such as a segment with both flags set, which
    // describe() shows as "+".
    QCOMPARE(describe(got), describe(expected));
    QCOMPARE(got, expected);
}

void TestTextDiff::wordTokens_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("tokens");
    QTest::newRow("empty") << QString() << QStringList{};
    QTest::newRow("don't") << u"don't"_qs << QStringList{u"don"_qs, u"'"_qs, u"t"_qs};
    QTest::newRow("caf\u00e9") << u"caf\u00e9"_qs << QStringList{u"caf\u00e9"_qs};
    QTest::newRow("na\u00efve") << u"na\u00efve"_qs << QStringList{u"na\u00efve"_qs};
    QTest::newRow("several accents") << u"\u00e9l\u00e8ve d\u00e9j\u00e0 Cr\u00e8me-br\u00fbl\u00e9e"_qs
                                     << QStringList{u"\u00e9l\u00e8ve"_qs, u" "_qs, u"d\u00e9j\u00e0"_qs,  u" "_qs,
                                                    u"Cr\u00e8me"_qs,      u"-"_qs, u"br\u00fbl\u00e9e"_qs};
    QTest::newRow("Vietnamese") << u"Vi\u1ec7t Nam"_qs << QStringList{u"Vi\u1ec7t"_qs, u" "_qs, u"Nam"_qs};
    QTest::newRow("Chinese run") << u"\u4f60\u597d\uff0c\u4e16\u754c"_qs
                                 << QStringList{u"\u4f60\u597d\uff0c\u4e16\u754c"_qs};
    QTest::newRow("Chinese and Latin") << u"\u7528Qt\u5199"_qs << QStringList{u"\u7528"_qs, u"Qt"_qs, u"\u5199"_qs};
    QTest::newRow("digits not joined") << u"3\u00e9"_qs << QStringList{u"3"_qs, u"\u00e9"_qs};
    QTest::newRow("underscore not joined") << u"a_\u00e9"_qs << QStringList{u"a_"_qs, u"\u00e9"_qs};
    // The cut falls between é and a, and "a1" is not made of letters alone, so the two are not
    // joined although a would be joined by itself.
    QTest::newRow("letters then digit") << u"\u00e9a1"_qs << QStringList{u"\u00e9"_qs, u"a1"_qs};
    QTest::newRow("multiplication sign is in range") << u"a\u00d7b"_qs << QStringList{u"a\u00d7b"_qs};
    QTest::newRow("caron outside range") << u"a\u02c7b"_qs << QStringList{u"a"_qs, u"\u02c7"_qs, u"b"_qs};
    QTest::newRow("mixed stretch not joined") << u"a\u00e9,b"_qs << QStringList{u"a"_qs, u"\u00e9,"_qs, u"b"_qs};
    QTest::newRow("punctuation run") << u"a, b."_qs << QStringList{u"a"_qs, u","_qs, u" "_qs, u"b"_qs, u"."_qs};
    QTest::newRow("whitespace runs and breaks")
        << u"a \t\u00a0\r\n\n  b"_qs
        << QStringList{u"a"_qs, u" \t\u00a0"_qs, u"\r"_qs, u"\n"_qs, u"\n"_qs, u"  "_qs, u"b"_qs};
    QTest::newRow("brackets and quotes") << u"f(\"x\")[]{}"_qs
                                         << QStringList{u"f"_qs, u"("_qs, u"\""_qs, u"x"_qs, u"\""_qs,
                                                        u")"_qs, u"["_qs, u"]"_qs,  u"{"_qs, u"}"_qs};
    QTest::newRow("ideographic space") << u"\u4f60\u3000\u597d"_qs
                                       << QStringList{u"\u4f60"_qs, u"\u3000"_qs, u"\u597d"_qs};
    QTest::newRow("line separator runs with spaces") << u"a\u2028 b"_qs << QStringList{u"a"_qs, u"\u2028 "_qs, u"b"_qs};
    QTest::newRow("emoji") << u"hi\U0001F600!"_qs << QStringList{u"hi"_qs, u"\U0001F600!"_qs};
}

void TestTextDiff::wordTokens()
{
    QFETCH(QString, text);
    QFETCH(QStringList, tokens);
    QCOMPARE(wl::wordTokens(text).list(text), tokens);
    // The reference has to pass the same table. Otherwise a mistake shared with the fast tokenizer
    // could go unnoticed in the random comparison.
    QCOMPARE(ref::wordTokens(text), tokens);
}

void TestTextDiff::characterTokensAreCodeUnits()
{
    const QString text = u"a\U0001F600\u00e9"_qs;
    // The extra parentheses keep the commas in the braces from being read as macro arguments.
    QCOMPARE(characterTokens(text).list(text), (QStringList{u"a"_qs, u"\xD83D"_qs, u"\xDE00"_qs, u"\u00e9"_qs}));
}

// Under ignoreCase each code unit equals its own full lower-case form, whatever its block;
// a unit whose lower-case form is longer (İ) equals no single unit.
void TestTextDiff::everyUnitEqualsItsLowerCaseForm()
{
    // The counter is wider than 16 bits on purpose: a char16_t would wrap from 0xFFFF to 0 and the
    // loop would not end.
    for (char32_t u = 0; u < 0x10000; ++u) {
        const QString unit{QChar(char16_t(u))};
        const QString lower = unit.toLower();
        const DiffSegments got = diffChars(unit, lower, CharDiffOptions{true});
        if (lower.size() == 1)
            QVERIFY2(got == DiffSegments{common(lower, 1)}, qPrintable(QString::number(u, 16)));
        else
            QVERIFY2(got.size() == 2 && got[0].removed && got[1].added, qPrintable(QString::number(u, 16)));
    }
}

void TestTextDiff::matchesReferenceOnRandomTexts_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("maxPieces");
    QTest::addColumn<int>("rounds");
    // Short texts get 6000 rounds and long ones 300, since the reference copies whole paths and
    // its cost climbs quickly with length.
    QTest::newRow("words, short") << int(Mode::Words) << 12 << 6000;
    QTest::newRow("words, long") << int(Mode::Words) << 80 << 300;
    QTest::newRow("chars, short") << int(Mode::Chars) << 14 << 6000;
    QTest::newRow("chars, long") << int(Mode::Chars) << 90 << 300;
    QTest::newRow("chars ignoreCase, short") << int(Mode::CharsIgnoreCase) << 14 << 6000;
    QTest::newRow("chars ignoreCase, long") << int(Mode::CharsIgnoreCase) << 90 << 300;
}

void TestTextDiff::matchesReferenceOnRandomTexts()
{
    QFETCH(int, mode);
    QFETCH(int, maxPieces);
    QFETCH(int, rounds);
    // Mode and length both enter the seed, so each row has its own sequence, for example 1014
    // added for short character texts, and the sequence is the same on each run.
    QRandomGenerator rng(0x5eed0000u + quint32(mode * 1000 + maxPieces));
    const QStringList &pool = Mode(mode) == Mode::Words ? wordPool : charPool;
    for (int i = 0; i < rounds; ++i) {
        const QString oldText = randomText(rng, pool, maxPieces);
        // Half unrelated pairs, half rewrites of the old text.
        const QString newText = i % 2 ? randomText(rng, pool, maxPieces) : edited(rng, oldText, pool);
        const DiffSegments fast = run(Mode(mode), oldText, newText);
        const DiffSegments slow = ref::diff(Mode(mode), oldText, newText);
        if (fast != slow) {
            // Printed before QFAIL, which returns from the test. Without this the failing random
            // pair would be lost.
            qWarning().noquote() << "old:" << oldText << "\nnew:" << newText << "\nfast:" << describe(fast)
                                 << "\nref: " << describe(slow);
            QFAIL("fast diff differs from the reference");
        }
    }
}

// Old = common + removed, new = common + added, wherever equality is exact.
void TestTextDiff::reconstructsBothTexts()
{
    QRandomGenerator rng(42);
    for (int i = 0; i < 2000; ++i) {
        const QString oldText = randomText(rng, charPool, 40);
        const QString newText = i % 2 ? randomText(rng, charPool, 40) : edited(rng, oldText, charPool);
        QString o;
        QString n;
        for (const DiffSegment &s : diffChars(oldText, newText)) {
            QVERIFY(!(s.added && s.removed));
            QVERIFY(s.count > 0 || (oldText.isEmpty() && newText.isEmpty()));
            // Holds because a character token is one unit and character modes do no folding. Word
            // segments would break it, as a token may span several units.
            QCOMPARE(s.value.size(), s.count);
            if (!s.added)
                o += s.value;
            if (!s.removed)
                n += s.value;
        }
        QCOMPARE(o, oldText);
        QCOMPARE(n, newText);
    }
}

// Texts whose shortest script costs far more than a diff may take (two unrelated 30,000-letter
// texts; a 40,000-character rewrite changing something everywhere): the diff falls back to
// whole lines, or to one removal and one addition around the common start and end, and the
// script is still exact. Small changes in a large text keep their fine marks.
void TestTextDiff::largeTextsGetAnExactScriptInBoundedWork_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    // Four allows for a common start, one removal, one addition and a common end.
    QTest::addColumn<int>("mostSegments"); // -1: any
    // The rows draw from this one generator in turn, so adding or moving a row changes the texts
    // of those after it.
    QRandomGenerator rng(7);
    const auto letters = [&rng](int n, char16_t from) {
        QString t(n, u' ');
        // Draws from 20 consecutive code points, so the Latin texts use only a to t.
        for (QChar &c : t)
            c = QChar(char16_t(from + rng.bounded(20)));
        return t;
    };
    // Same letters, drawn apart: a shortest script would mark thousands of runs.
    QTest::newRow("unrelated letters, chars") << int(Mode::Chars) << letters(30000, u'a') << letters(30000, u'a') << 4;
    QTest::newRow("unrelated Chinese, chars")
        << int(Mode::Chars) << letters(30000, u'\u4e00') << letters(30000, u'\u4e00') << 4;
    QString lines, rewritten;
    for (int i = 0; i < 800; ++i) {
        const QString line = letters(48, u'a') + u'\n';
        lines += line;
        rewritten += i % 3 ? line : letters(48, u'a') + u'\n';
    }
    QTest::newRow("rewrite of every third line, chars") << int(Mode::Chars) << lines << rewritten << -1;
    QString words, polished;
    for (int i = 0; i < 6000; ++i) {
        // The prefixes w and p make sure no word occurs in both texts, yet the single spaces
        // between them match. A shortest script would keep those thousands of spaces, far beyond
        // the limit of 4.
        words += QStringLiteral("w%1 ").arg(rng.bounded(5000));
        polished += QStringLiteral("p%1 ").arg(rng.bounded(5000));
    }
    QTest::newRow("unrelated words") << int(Mode::Words) << words << polished << 4;
    QString big = letters(40000, u'a');
    QString oneFix = big;
    // Z lies outside the letters drawn above, so this is certain to be a change.
    oneFix[20000] = u'Z';
    QTest::newRow("one letter changed in 40,000") << int(Mode::Chars) << big << oneFix << 4;
}

void TestTextDiff::largeTextsGetAnExactScriptInBoundedWork()
{
    QFETCH(int, mode);
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(int, mostSegments);
    // Shared by the test and its worker thread. The mutex guards segments, and an empty optional
    // means the diff has not finished.
    struct Outcome {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<DiffSegments> segments;
    };
    auto outcome = std::make_shared<Outcome>();
    // Detached so that the test can report a timeout instead of waiting for a diff that may not
    // end. The worker holds its own copies of the texts and a share of outcome, so its data stays
    // alive after the test has returned.
    std::thread([outcome, mode, oldText, newText] {
        DiffSegments segments = run(Mode(mode), oldText, newText);
        std::lock_guard lock(outcome->mutex);
        outcome->segments = std::move(segments);
        outcome->done.notify_all();
    }).detach();
    std::unique_lock lock(outcome->mutex);
    // The predicate is checked before waiting as well, so a worker that finished early is not
    // missed, and a spurious wake-up does not count as a result.
    if (!outcome->done.wait_for(lock, std::chrono::seconds(60), [&] { return outcome->segments.has_value(); }))
        QFAIL("the diff was still busy after 60 s");
    QString o, n;
    for (const DiffSegment &seg : *outcome->segments) {
        QVERIFY(!(seg.added && seg.removed));
        if (!seg.added)
            o += seg.value;
        if (!seg.removed)
            n += seg.value;
    }
    // Exact also for the word row: its whitespace tokens are all single spaces, so taking common
    // text from the new side loses nothing of the old.
    QCOMPARE(o, oldText);
    QCOMPARE(n, newText);
    if (mostSegments >= 0)
        QVERIFY2(outcome->segments->size() <= mostSegments, qPrintable(QString::number(outcome->segments->size())));
    // Tied to the wording of the row's name. If that row is renamed, these stricter checks are
    // skipped without a failure.
    if (QByteArray(QTest::currentDataTag()).startsWith("one letter")) {
        // The fine script: the one letter, not the whole text.
        QCOMPARE(outcome->segments->size(), 4);
        // Segments 1 and 2 are the removed letter and the added Z, one unit each. The size check
        // above has to come first, as it ensures that both indexes exist.
        QCOMPARE(outcome->segments->at(1).value.size() + outcome->segments->at(2).value.size(), 2);
    }
}

// The tests work on strings alone and need no event loop, so this main creates no application
// object.
QTEST_APPLESS_MAIN(TestTextDiff)
#include "tst_textdiff.moc"
