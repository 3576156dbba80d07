#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

namespace wl {

// Reports the mouse moves, clicks (press and release inside) and double clicks of its window
// that fall inside this item, before any item handles them and without taking them: the
// items under the pointer (a button, a text selecting a word) still get them.
// Thread: UI thread.
class PointerWatcher : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit PointerWatcher(QQuickItem *parent = nullptr);
    ~PointerWatcher() override;

Q_SIGNALS:
    void moved();
    // A button went down inside (before the item under the pointer sees it).
    void pressed();
    void clicked();
    void doubleClicked();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QQuickWindow *window);

    QPointer<QQuickWindow> m_window;
    bool m_pressedInside = false;
};

} // namespace wl
