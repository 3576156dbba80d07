/*
 * Works out facts about the desktop session once, in the constructor's initialiser list, and turns
 * accelerators into sway configuration lines on request. The later flags build on the earlier
 * ones: the others need m_wayland, and m_placedByDesktop also needs m_native. Members are
 * initialised in the order the class declares them, so that order must keep each flag after those
 * it reads.
 */
#include "views/launcher/DesktopSessionInfo.h"

#include "platform/DesktopSession.h"
#include "platform/SwayBindings.h"
#include "platform/wayland/PortalShortcutBackend.h"
#include "platform/wayland/WaylandPanelBackend.h"

#include <QStringList>

namespace wl {

DesktopSessionInfo::DesktopSessionInfo(QObject *parent)
    : QObject(parent)
    , m_wayland(isWaylandSession())
    , m_sway(m_wayland
             && (!qEnvironmentVariableIsEmpty("SWAYSOCK")
                 || qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("sway"), Qt::CaseInsensitive)))
    // Asked as the shortcut backend is chosen (createShortcutBackend), so the page tells
    // what the shortcuts really go through.
    , m_portalShortcuts(m_wayland && PortalShortcutBackend::available(QDBusConnection::sessionBus()))
    , m_native(m_wayland && nativeWaylandRun())
    , m_placedByDesktop(m_native && waylandPlacement() == WaylandPlacement::Compositor)
{
}

QString DesktopSessionInfo::swayBindings(const QString &toggle, const QString &pickTranslate,
                                         const QString &pickPolish) const
{
    const std::pair<QString, QString> bindings[] = {
        {toggle, QStringLiteral("wordlark-cli toggle")},
        {pickTranslate, QStringLiteral("wordlark-cli pick-translate")},
        {pickPolish, QStringLiteral("wordlark-cli pick-polish")},
    };
    QStringList lines;
    // An accelerator that fails to parse is skipped without a blank line: if only the middle one
    // fails, two lines joined by one newline come out.
    for (const auto &[accelerator, command] : bindings)
        if (const Result<Accelerator> parsed = Accelerator::parse(accelerator))
            lines << swayBindingLine(*parsed, command);
    return lines.join(QLatin1Char('\n'));
}

} // namespace wl
