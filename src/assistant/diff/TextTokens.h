#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace wl {

// A text cut into tokens that cover it without gaps: token i is
// text.mid(bounds[i], bounds[i + 1] − bounds[i]); bounds has one entry more than there are
// tokens and ends at text.size(). No token is empty.
struct TextTokens {
    std::vector<int> bounds{0};

    int size() const { return int(bounds.size()) - 1; }
    // Tokens first … first + count − 1 joined, taken from `text` (the text that was cut).
    QString join(const QString &text, int first, int count) const
    {
        return text.mid(bounds[std::size_t(first)], bounds[std::size_t(first + count)] - bounds[std::size_t(first)]);
    }
    QStringList list(const QString &text) const
    {
        QStringList out;
        for (int i = 0; i < size(); ++i)
            out << join(text, i, 1);
        return out;
    }
};

// Whitespace as the diff sees it: tab, line tabulation, form feed, CR, LF, U+2028, U+2029,
// U+FEFF and the space separators (space, U+00A0, U+1680, U+2000–U+200A, U+202F, U+205F,
// U+3000).
bool isDiffWhitespace(char16_t c);
bool isWhitespaceOnly(QStringView text);

// Character tokens: one per UTF-16 code unit.
TextTokens characterTokens(const QString &text);

// Word tokens: runs of whitespace other than CR/LF, single CR, LF, brackets, braces,
// parentheses, apostrophes and double quotes each form a token; the text is further cut at
// ASCII word boundaries, and neighbouring Latin-letter stretches split only by such a
// boundary are joined again ("café", "naïve" stay whole). Empty tokens are dropped.
TextTokens wordTokens(const QString &text);

} // namespace wl
