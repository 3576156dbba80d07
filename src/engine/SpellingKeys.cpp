/*
 * Turns words into deletion keys and scores how far apart two words are for someone typing them.
 * Deletion keys let words that differ by a substitution meet without trying every letter: "cat"
 * and "cut" both yield "ct". typingDistance() then weighs a pair letter by letter, asking
 * keysTouch() whether a wrong letter lies next to the right one. The key positions come from a
 * table built on first use and not changed afterwards.
 */
#include "engine/SpellingKeys.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace wl {
namespace {

struct KeyPos {
    double x;
    int row;
};

// Where each letter a-z sits on a QWERTY keyboard (row -1: not a letter key).
struct KeyTable {
    KeyPos pos[26];
    // Positions are in key widths, each row shifted to the right like the real keys: 'q' is at 0.0
    // in row 0, 'a' at 0.25 in row 1, 'z' at 0.75 in row 2.
    KeyTable()
    {
        static constexpr const char *rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
        static constexpr double offsets[] = {0.0, 0.25, 0.75};
        for (KeyPos &p : pos)
            p = {0.0, -1};
        for (int r = 0; r < 3; ++r)
            for (int i = 0; rows[r][i]; ++i)
                pos[rows[r][i] - 'a'] = {offsets[r] + i, r};
    }
};

bool keyPos(QChar c, KeyPos &pos)
{
    static const KeyTable table;
    const char16_t l = c.toLower().unicode();
    if (l < u'a' || l > u'z' || table.pos[l - u'a'].row < 0)
        return false;
    pos = table.pos[l - u'a'];
    return true;
}

bool keysTouch(QChar a, QChar b)
{
    KeyPos pa, pb;
    if (a == b || !keyPos(a, pa) || !keyPos(b, pb))
        return false;
    const double dx = std::abs(pa.x - pb.x);
    if (pa.row == pb.row)
        return dx <= 1.0;
    // The limit 1.3 admits a gap of 1.25 but not 1.5: 's' (1.25) touches 'q' (0.0), while 'x'
    // (1.75) does not touch 'a' (0.25).
    return std::abs(pa.row - pb.row) == 1 && dx < 1.3;
}

} // namespace

bool isCorrectable(QStringView word)
{
    // The upper bound limits the key count: 24 letters give at most 1 + 24 + 276 = 301 keys with
    // two deletions.
    if (word.size() < 2 || word.size() > 24)
        return false;
    return std::all_of(word.begin(), word.end(), [](QChar c) { return c >= u'a' && c <= u'z'; });
}

QStringList spellingDeletes(QStringView word)
{
    QStringList out{word.toString()};
    for (qsizetype i = 0; i < word.size(); ++i) {
        QString d = word.toString();
        d.remove(i, 1);
        // Doubled letters give the same string twice: "book" without either 'o' is "bok", listed
        // once.
        if (!out.contains(d))
            out.append(d);
    }
    return out;
}

QStringList queryDeletes(QStringView word, bool twoLetters)
{
    QStringList out = spellingDeletes(word);
    if (!twoLetters)
        return out;
    std::set<QString> seen(out.begin(), out.end());
    // Fixed before the loop, which appends to the same list; a growing bound would go on to delete
    // third letters. Index 0 is skipped because its deletions are already listed.
    const qsizetype ones = out.size();
    for (qsizetype k = 1; k < ones; ++k) {
        const QString base = out[k];
        for (qsizetype i = 0; i < base.size(); ++i) {
            QString d = base;
            d.remove(i, 1);
            // A two-letter word shrinks to nothing here, and the empty key is left out.
            if (!d.isEmpty() && seen.insert(d).second)
                out.append(d);
        }
    }
    return out;
}

// Cell (i, j) holds the cost of turning the first i letters of `a` into the first j of `b`.
// Filling row by row means the cells above, to the left and diagonally behind are ready when
// needed.
double typingDistance(QStringView a, QStringView b)
{
    const qsizetype n = a.size(), m = b.size();
    std::vector<double> d((n + 1) * (m + 1));
    auto at = [&](qsizetype i, qsizetype j) -> double & { return d[i * (m + 1) + j]; };
    for (qsizetype i = 0; i <= n; ++i)
        at(i, 0) = double(i);
    for (qsizetype j = 0; j <= m; ++j)
        at(0, j) = double(j);
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j) {
            const QChar ca = a[i - 1], cb = b[j - 1];
            const double sub = ca == cb ? 0.0 : (keysTouch(ca, cb) ? 0.6 : 1.0);
            double best = std::min({at(i - 1, j) + 1.0, at(i, j - 1) + 1.0, at(i - 1, j - 1) + sub});
            // For "teh" and "the", the last cell takes at(1, 1) = 0 plus 0.7, where two
            // substitutions would cost 2.
            if (i > 1 && j > 1 && ca == b[j - 2] && a[i - 2] == cb && ca != cb)
                best = std::min(best, at(i - 2, j - 2) + 0.7);
            at(i, j) = best;
        }
    }
    return at(n, m);
}

} // namespace wl
