#pragma once

#include "platform/TrayBackend.h"

#include <QJsonValue>
#include <QObject>

#include <functional>

namespace wl {

// The tray item's menu and the host's reaction to it: "toggle" emits "toggle_window" and
// "setting" emits "open_setting" (payload "") to every window; "exit" ends the process at
// once with status 0, without the normal-exit path; any other id does nothing. Clicks on the
// icon itself are the backend's business (it opens the menu).
// Thread: UI thread.
class TrayMenu : public QObject
{
    Q_OBJECT
public:
    using Emit = std::function<void(const QString &event, const QJsonValue &payload)>;

    // The menu, in display order.
    static QList<TrayMenuItem> items();

    // `backend` must outlive this object; install() shows the item.
    TrayMenu(TrayBackend &backend, Emit emitEvent, std::function<void()> exitNow, QObject *parent = nullptr);

    void install(const QString &iconPath);
    // The handler: what choosing item `id` does.
    void choose(const QString &id);

private:
    TrayBackend &m_backend;
    Emit m_emit;
    std::function<void()> m_exitNow;
};

} // namespace wl
