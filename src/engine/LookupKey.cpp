#include "engine/LookupKey.h"

#include <QList>

namespace wl {

QString lookupKey(QStringView text)
{
    QString out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (QChar c : text) {
        if (c.isSpace()) {
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace) {
            out.append(u' ');
            pendingSpace = false;
        }
        if (c == u'\u2019' || c == u'\u2018' || c == u'\u02bc')
            c = u'\'';
        out.append(c);
    }
    return out.toLower();
}

bool isHan(char32_t cp)
{
    return (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF)
        || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0x20000 && cp <= 0x3134F);
}

bool containsHan(QStringView text)
{
    for (char32_t cp : text.toUcs4()) {
        if (isHan(cp))
            return true;
    }
    return false;
}

} // namespace wl
