#include "assistant/diff/TextTokens.h"

namespace wl {

namespace {

bool isAsciiWordChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// Whitespace that forms runs; CR and LF stand alone.
bool isRunWhitespace(char16_t c)
{
    return c != u'\r' && c != u'\n' && isDiffWhitespace(c);
}

bool isSingleToken(char16_t c)
{
    switch (c) {
    case u'(':
    case u')':
    case u'[':
    case u']':
    case u'{':
    case u'}':
    case u'\'':
    case u'"':
    case u'\r':
    case u'\n': return true;
    default: return false;
    }
}

bool isLatinLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= 0x00C0 && c <= 0x02C6)
        || (c >= 0x02C8 && c <= 0x02D7) || (c >= 0x02DE && c <= 0x02FF) || (c >= 0x1E00 && c <= 0x1EFF);
}

bool isLatinOnly(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!isLatinLetter(c.unicode()))
            return false;
    return true;
}

} // namespace

bool isDiffWhitespace(char16_t c)
{
    switch (c) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF: return true;
    default: return c >= 0x2000 && c <= 0x200A;
    }
}

bool isWhitespaceOnly(QStringView text)
{
    for (QChar c : text)
        if (!isDiffWhitespace(c.unicode()))
            return false;
    return true;
}

TextTokens characterTokens(const QString &text)
{
    TextTokens t;
    t.bounds.resize(std::size_t(text.size()) + 1);
    for (int i = 0; i <= text.size(); ++i)
        t.bounds[std::size_t(i)] = i;
    return t;
}

TextTokens wordTokens(const QString &text)
{
    const int size = int(text.size());
    const char16_t *s = reinterpret_cast<const char16_t *>(text.utf16());
    auto boundaryAt = [&](int q) {
        const bool before = q > 0 && isAsciiWordChar(s[q - 1]);
        const bool after = q < size && isAsciiWordChar(s[q]);
        return before != after;
    };

    // Pieces [start, end) in text order, empty ones included. A separator is found by trying,
    // at each position q from the end p of the previous cut: a whitespace run, a single-token
    // character, a word boundary (an empty separator). An empty separator right at p is no
    // cut. Each cut yields the stretch before it and the separator itself; a word boundary
    // yields an empty separator piece, which is what later marks "cut by a boundary alone".
    struct Piece {
        int start;
        int end;
    };
    std::vector<Piece> pieces;
    int p = 0;
    for (int q = 0; q < size;) {
        int e = -1;
        if (isRunWhitespace(s[q])) {
            e = q + 1;
            while (e < size && isRunWhitespace(s[e]))
                ++e;
        } else if (isSingleToken(s[q])) {
            e = q + 1;
        } else if (boundaryAt(q)) {
            e = q;
        }
        if (e < 0 || e == p) {
            ++q;
            continue;
        }
        pieces.push_back({p, q});
        pieces.push_back({q, e});
        p = e;
        q = p;
    }
    pieces.push_back({p, size});

    // Join Latin-letter stretches separated by an empty piece; the joined token is tested
    // again against the stretch after the next empty piece.
    TextTokens t;
    const std::size_t n = pieces.size();
    for (std::size_t i = 0; i < n; ++i) {
        int end = pieces[i].end;
        if (i + 2 < n && pieces[i + 1].start == pieces[i + 1].end
            && isLatinOnly(QStringView(s + pieces[i].start, pieces[i].end - pieces[i].start))) {
            while (i + 2 < n && pieces[i + 1].start == pieces[i + 1].end && pieces[i + 2].end > pieces[i + 2].start
                   && isLatinOnly(QStringView(s + pieces[i + 2].start, pieces[i + 2].end - pieces[i + 2].start))) {
                end = pieces[i + 2].end;
                i += 2;
            }
        }
        if (end > t.bounds.back())
            t.bounds.push_back(end);
    }
    return t;
}

} // namespace wl
