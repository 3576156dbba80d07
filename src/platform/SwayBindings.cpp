/*
 * Collects the modifier names in a fixed order, adds the key last and joins them with plus signs,
 * as in Mod4+Shift+F5.
 */
#include "platform/SwayBindings.h"

#include <QStringList>

namespace wl {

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
    parts << accelerator.keysymName();
    // Both values go in with one arg() call, so a %1 inside the command is not replaced.
    return QStringLiteral("bindsym %1 exec %2").arg(parts.join(QLatin1Char('+')), command);
}

} // namespace wl
