/*
 * Writes a string as a JSON literal by one of two routes. A first scan picks the bulk encoder when
 * nothing needs escaping or surrogate handling; otherwise a loop escapes and encodes one code
 * point at a time. Both append to the caller's buffer and leave its earlier content alone.
 */
#include "engine/JsonText.h"

#include <QStringEncoder>

namespace wl {

void appendJsonString(QByteArray &out, QStringView text)
{
    static constexpr char hex[] = "0123456789abcdef";
    const qsizetype n = text.size();
    // Most texts need no escape and hold no surrogate: encoded in one go.
    bool plain = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == u'"' || u == u'\\' || QChar::isSurrogate(u)) {
            plain = false;
            break;
        }
    }
    if (plain) {
        // Straight into `out`: no temporary per string.
        QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
        const qsizetype start = out.size();
        // Sized for the encoder's upper bound plus two quotes; the resize after the closing quote
        // trims it to the bytes really written.
        out.resize(start + 2 + encoder.requiredSpace(n));
        char *begin = out.data() + start;
        *begin = '"';
        char *end = encoder.appendToBuffer(begin + 1, text);
        *end++ = '"';
        out.resize(end - out.constData());
        return;
    }
    out.reserve(out.size() + text.size() + 2);
    out.append('"');
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = text[i].unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            // A pair becomes one code point and the extra increment skips its low half: D83D DE00
            // gives U+1F600.
            cp = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(cp)) {
            cp = 0xFFFD;
        }
        // Each continue moves on to the next character, so an escaped one never reaches the
        // encoding below.
        switch (cp) {
        case '"': out.append("\\\""); continue;
        case '\\': out.append("\\\\"); continue;
        case '\n': out.append("\\n"); continue;
        case '\r': out.append("\\r"); continue;
        case '\t': out.append("\\t"); continue;
        default: break;
        }
        if (cp < 0x20) {
            out.append("\\u00");
            out.append(hex[cp >> 4]);
            out.append(hex[cp & 0xF]);
        } else if (cp < 0x80) {
            out.append(char(cp));
        } else if (cp < 0x800) {
            out.append(char(0xC0 | (cp >> 6)));
            out.append(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.append(char(0xE0 | (cp >> 12)));
            out.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.append(char(0x80 | (cp & 0x3F)));
        } else {
            // Four bytes: U+1F600 gives F0 9F 98 80.
            out.append(char(0xF0 | (cp >> 18)));
            out.append(char(0x80 | ((cp >> 12) & 0x3F)));
            out.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.append(char(0x80 | (cp & 0x3F)));
        }
    }
    out.append('"');
}

} // namespace wl
