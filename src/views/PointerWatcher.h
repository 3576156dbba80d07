#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

namespace wl {

// Reports the mouse moves and double clicks of its window that fall inside this item,
// before any item handles them and without taking them: a child that handles the click
// (a text selecting a word) still gets it.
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
    void doubleClicked();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QQuickWindow *window);

    QPointer<QQuickWindow> m_window;
};

} // namespace wl
