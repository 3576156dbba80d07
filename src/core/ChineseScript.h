#pragma once

#include <QStringView>

namespace wl {

// The one rule for "is this Chinese text", shared by the lookup client (language of a query,
// long-text threshold) and the engine (which dictionary rules apply): a text is Chinese when it
// holds at least one CJK unified ideograph of any block (U+4E00–U+9FFF, extension A
// U+3400–U+4DBF, compatibility U+F900–U+FAFF, extensions B and later U+20000–U+3134F). Kana,
// hangul, CJK punctuation and full-width forms are not ideographs.
inline bool isHan(char32_t cp)
{
    return (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0xF900 && cp <= 0xFAFF)
        || (cp >= 0x20000 && cp <= 0x3134F);
}

inline bool containsHan(QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (isHan(cp))
            return true;
    }
    return false;
}

} // namespace wl
