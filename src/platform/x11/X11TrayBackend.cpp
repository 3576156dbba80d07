#include "platform/x11/X11TrayBackend.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

namespace wl {

X11TrayBackend::X11TrayBackend(QObject *parent)
    : TrayBackend(parent)
{
}

X11TrayBackend::~X11TrayBackend() = default;

void X11TrayBackend::install(const QString &iconPath, const QList<TrayMenuItem> &items)
{
    m_menu = std::make_unique<QMenu>();
    for (const TrayMenuItem &item : items) {
        if (item.separator) {
            m_menu->addSeparator();
            continue;
        }
        QAction *action = m_menu->addAction(item.title);
        action->setObjectName(item.id);
        const QString id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { Q_EMIT itemChosen(id); });
    }

    QIcon icon(iconPath);
    icon.setIsMask(true); // a template image where the platform recolours those
    m_icon = std::make_unique<QSystemTrayIcon>(icon);
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && m_menu && !m_menu->isVisible())
            m_menu->popup(QCursor::pos());
    });
    // Some desktops have no tray. The app works without it (shortcuts, wordlark-cli), and the
    // icon appears by itself if a tray starts later.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        qWarning("no system tray found: Wordlark runs without its tray icon until one appears; open the "
                 "launcher with its shortcut (Shift+Ctrl+Space) or `wordlark-cli toggle`, the settings with "
                 "`wordlark-cli settings`");
    m_icon->show();
}

std::unique_ptr<TrayBackend> createTrayBackend()
{
    return std::make_unique<X11TrayBackend>();
}

} // namespace wl
