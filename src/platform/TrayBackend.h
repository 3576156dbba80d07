#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace wl {

struct TrayMenuItem {
    QString id;    // reported by itemChosen(); empty for a separator
    QString title; // shown text
    bool separator = false;
};

// The status-area item with its menu. The menu opens on a click on the icon; choosing an item
// reports its id.
// Thread: UI thread only; itemChosen() is emitted there.
class TrayBackend : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~TrayBackend() override = default;

    // Shows the item with the icon at `iconPath` (a resource or file path) and this menu, in
    // this order. Called once.
    virtual void install(const QString &iconPath, const QList<TrayMenuItem> &menu) = 0;

Q_SIGNALS:
    void itemChosen(const QString &id);
};

// The platform's tray item. Needs a QApplication (widgets) running.
std::unique_ptr<TrayBackend> createTrayBackend();

} // namespace wl
