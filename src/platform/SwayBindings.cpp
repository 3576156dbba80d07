#include "platform/SwayBindings.h"

#include <QHash>

namespace wl {

namespace {

QString keysymName(const QString &key)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("Space"), QStringLiteral("space")},
        {QStringLiteral("Enter"), QStringLiteral("Return")},
        {QStringLiteral("Tab"), QStringLiteral("Tab")},
        {QStringLiteral("Escape"), QStringLiteral("Escape")},
        {QStringLiteral("Backspace"), QStringLiteral("BackSpace")},
        {QStringLiteral("Delete"), QStringLiteral("Delete")},
        {QStringLiteral("Insert"), QStringLiteral("Insert")},
        {QStringLiteral("Home"), QStringLiteral("Home")},
        {QStringLiteral("End"), QStringLiteral("End")},
        {QStringLiteral("PageUp"), QStringLiteral("Prior")},
        {QStringLiteral("PageDown"), QStringLiteral("Next")},
        {QStringLiteral("Up"), QStringLiteral("Up")},
        {QStringLiteral("Down"), QStringLiteral("Down")},
        {QStringLiteral("Left"), QStringLiteral("Left")},
        {QStringLiteral("Right"), QStringLiteral("Right")},
        {QStringLiteral("Plus"), QStringLiteral("plus")},
        {QStringLiteral("Minus"), QStringLiteral("minus")},
        {QStringLiteral("Equal"), QStringLiteral("equal")},
        {QStringLiteral("Comma"), QStringLiteral("comma")},
        {QStringLiteral("Period"), QStringLiteral("period")},
        {QStringLiteral("Slash"), QStringLiteral("slash")},
        {QStringLiteral("Backslash"), QStringLiteral("backslash")},
        {QStringLiteral("Semicolon"), QStringLiteral("semicolon")},
        {QStringLiteral("Quote"), QStringLiteral("apostrophe")},
        {QStringLiteral("Backquote"), QStringLiteral("grave")},
        {QStringLiteral("BracketLeft"), QStringLiteral("bracketleft")},
        {QStringLiteral("BracketRight"), QStringLiteral("bracketright")},
    };
    if (const auto it = names.constFind(key); it != names.constEnd())
        return *it;
    // Letters are bound by their lower-case keysym (an upper-case one would need Shift);
    // digits and F1–F24 are their own names.
    if (key.size() == 1 && key.at(0).isLetter())
        return key.toLower();
    return key;
}

} // namespace

QString swayBindingLine(const Accelerator &accelerator, const QString &command)
{
    QStringList parts;
    if (accelerator.modifiers & Accelerator::Super)
        parts << QStringLiteral("Mod4");
    if (accelerator.modifiers & Accelerator::Control)
        parts << QStringLiteral("Ctrl");
    if (accelerator.modifiers & Accelerator::Alt)
        parts << QStringLiteral("Alt");
    if (accelerator.modifiers & Accelerator::Shift)
        parts << QStringLiteral("Shift");
    parts << keysymName(accelerator.key);
    return QStringLiteral("bindsym %1 exec %2").arg(parts.join(QLatin1Char('+')), command);
}

} // namespace wl
