#pragma once

#include "platform/TrayBackend.h"

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace wl {

// The tray item through Qt's system tray icon (StatusNotifierItem over D-Bus when a watcher
// runs, else an XEmbed icon in the tray). A left click opens the menu, as does the context
// click. Needs a QApplication (Qt Widgets).
// Thread: UI thread only.
class X11TrayBackend : public TrayBackend
{
    Q_OBJECT
public:
    explicit X11TrayBackend(QObject *parent = nullptr);
    ~X11TrayBackend() override;

    void install(const QString &iconPath, const QList<TrayMenuItem> &menu) override;

    // The live objects, for whoever drives the menu (tests, accessibility).
    QSystemTrayIcon *trayIcon() const { return m_icon.get(); }
    QMenu *menu() const { return m_menu.get(); }

private:
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

} // namespace wl
