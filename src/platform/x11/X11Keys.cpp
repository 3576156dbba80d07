/*
 * Translates a key name into its X keysym, trying the table of names first, then a single letter
 * or digit, then the function keys. A result of 0 means the name is not known.
 */
#include "platform/x11/X11Keys.h"

#include <QHash>

namespace wl::x11keys {

uint32_t keysymFor(const QString &key)
{
    // Built on the first call and only read afterwards. The lookup is exact, so case matters.
    static const QHash<QString, uint32_t> named = {
        {QStringLiteral("Space"), 0x0020},        {QStringLiteral("Enter"), 0xff0d},
        {QStringLiteral("Tab"), 0xff09},          {QStringLiteral("Escape"), 0xff1b},
        {QStringLiteral("Backspace"), 0xff08},    {QStringLiteral("Delete"), 0xffff},
        {QStringLiteral("Insert"), 0xff63},       {QStringLiteral("Home"), 0xff50},
        {QStringLiteral("End"), 0xff57},          {QStringLiteral("PageUp"), 0xff55},
        {QStringLiteral("PageDown"), 0xff56},     {QStringLiteral("Left"), 0xff51},
        {QStringLiteral("Up"), 0xff52},           {QStringLiteral("Right"), 0xff53},
        {QStringLiteral("Down"), 0xff54},         {QStringLiteral("Plus"), 0x002b},
        {QStringLiteral("Minus"), 0x002d},        {QStringLiteral("Equal"), 0x003d},
        {QStringLiteral("Comma"), 0x002c},        {QStringLiteral("Period"), 0x002e},
        {QStringLiteral("Slash"), 0x002f},        {QStringLiteral("Backslash"), 0x005c},
        {QStringLiteral("Semicolon"), 0x003b},    {QStringLiteral("Quote"), 0x0027},
        {QStringLiteral("Backquote"), 0x0060},    {QStringLiteral("BracketLeft"), 0x005b},
        {QStringLiteral("BracketRight"), 0x005d},
    };
    if (auto it = named.constFind(key); it != named.constEnd())
        return *it;
    if (key.size() == 1) {
        const char16_t c = key.at(0).unicode();
        // Letters map to the lower-case keysym, the one on a key's unshifted level: "A" gives
        // 0x61. A lower-case "a" is not accepted and ends as 0.
        if (c >= u'A' && c <= u'Z')
            return uint32_t(c - u'A' + u'a');
        if (c >= u'0' && c <= u'9')
            return uint32_t(c);
    }
    // A lone "F" has already returned as a letter. The keysyms are consecutive from F1, so "F5"
    // gives 0xffbe + 4 = 0xffc2, while "F0" and "F25" fall through to 0.
    if (key.startsWith(QLatin1Char('F'))) {
        bool ok = false;
        const int n = key.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= 24)
            return 0xffbe + uint32_t(n - 1);
    }
    return 0;
}

} // namespace wl::x11keys
