#pragma once

#include "assistant/TranslateStore.h"

#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace wl {

// Makes the launcher window follow its panel. Whenever `target`'s height changes while
// `active`, and when `active` turns true, the window is sized once the change is laid out (on
// the next turn of the event loop; several changes in one turn size it once): the `translate`
// store's `resize` with the panel's height, and the window moves up as far as its bottom
// would pass its screen's available area. A hidden panel (`active` false) leaves the size
// alone. `room` is the height the window's screen leaves for the panel (the available height
// less the window's margin), 0 while unknown.
// Thread: UI thread. `store` must outlive the item (or be reset first).
class WindowFit : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(wl::TranslateStore *store MEMBER m_store NOTIFY storeChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(int room READ room NOTIFY roomChanged)

public:
    explicit WindowFit(QQuickItem *parent = nullptr);

    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);
    bool active() const { return m_active; }
    void setActive(bool active);
    int room() const { return m_room; }

    // Sizes the window on the next turn of the event loop (merged with any other request
    // of this turn).
    Q_INVOKABLE void fitSoon();
    // Lays the panel out and sizes the window now (nothing while not `active`).
    Q_INVOKABLE void fitNow();

Q_SIGNALS:
    void targetChanged();
    void storeChanged();
    void activeChanged();
    void roomChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    void watchScreen();
    void updateRoom();

    QPointer<QQuickItem> m_target;
    TranslateStore *m_store = nullptr;
    bool m_active = false;
    int m_room = 0;
    QTimer m_later;
    QMetaObject::Connection m_targetHeight;
    QMetaObject::Connection m_windowScreen;
    QMetaObject::Connection m_screenArea;
};

} // namespace wl
