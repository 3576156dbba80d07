/*
 * Filters text one UTF-16 unit at a time; surrogates lie outside the removed ranges, so pairs stay
 * whole.
 */
#include "cli/TerminalText.h"

namespace wl {

QString printableText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool control = u < 0x20 || (u >= 0x7f && u <= 0x9f);
        if (!control || u == u'\n' || u == u'\t')
            out += c;
    }
    return out;
}

} // namespace wl
