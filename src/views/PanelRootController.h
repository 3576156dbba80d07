#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace wl {

class FrontEnd;

// What a window's root view does with its panel until the full views take over: once the
// window is built it asks the host to turn its window into a panel (init_spotlight_main / init_spotlight_pick,
// not awaited); the launcher's one also loads the settings and registers the global
// shortcuts. Then it follows the bus: in the launcher, "global_show" → `global.showWindow`,
// "global_hide" → `global.hideWindow`; in the pick window, "global_pick_show" →
// `global.showPickWindow`, "global_pick_hide" → `global.hidePickWindow`.
// Thread: UI thread. The front end is set once and must outlive the controller.
class PanelRootController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *frontEnd READ frontEnd WRITE setFrontEnd NOTIFY frontEndChanged)

public:
    explicit PanelRootController(QObject *parent = nullptr);

    QObject *frontEnd() const;
    void setFrontEnd(QObject *frontEnd);

Q_SIGNALS:
    void frontEndChanged();

private:
    void start();
    void onEvent(const QString &name);

    QPointer<FrontEnd> m_frontEnd;
};

} // namespace wl
