/*
 * Reduces text to the keys used for dictionary lookups, one function for headwords and one for
 * pinyin. Both build the result in a single pass and share no state.
 */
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
            // A space is only noted here and written before the next visible character, so leading
            // and trailing ones vanish: "  New   York " gives "new york".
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

QString pinyinKey(QStringView text)
{
    QString out;
    out.reserve(text.size());
    // Lowered first so that capitals, accented ones included, pass the tests below.
    const QString lower = text.toString().toLower();
    for (qsizetype i = 0; i < lower.size(); ++i) {
        const QChar c = lower[i];
        if (c >= u'a' && c <= u'z') {
            // "u:" is how the dictionary source writes ü.
            if (c == u'u' && i + 1 < lower.size() && lower[i + 1] == u':') {
                out.append(u'v');
                ++i;
            } else {
                out.append(c);
            }
            continue;
        }
        if (c == u' ' || c == u'\'' || c == u'\u2019' || (c >= u'1' && c <= u'5'))
            continue;
        // A vowel with a tone mark: its base letter; ü with or without a tone is v.
        const QString parts = QString(c).normalized(QString::NormalizationForm_D);
        const QChar base = parts.isEmpty() ? c : parts[0];
        if (base == u'u' && parts.contains(QChar(0x0308))) {
            out.append(u'v');
            continue;
        }
        const bool toneMark = parts.size() == 2
            && (parts[1] == QChar(0x0304) || parts[1] == QChar(0x0301) || parts[1] == QChar(0x030C)
                || parts[1] == QChar(0x0300));
        if (toneMark && QStringView(u"aeioumn").contains(base)) {
            out.append(base);
            continue;
        }
        // One foreign character discards the whole key, not just itself.
        return {};
    }
    return out;
}

} // namespace wl
