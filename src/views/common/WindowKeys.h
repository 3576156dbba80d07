#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

namespace wl {

// One key event as a WindowKeys reports it. Setting `accepted` stops it: the focused item
// and the watchers installed before this one do not see it.
class WatchedKey : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int key MEMBER key CONSTANT)
    Q_PROPERTY(int modifiers MEMBER modifiers CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(bool ctrl READ ctrl CONSTANT)
    Q_PROPERTY(bool isAutoRepeat MEMBER isAutoRepeat CONSTANT)
    Q_PROPERTY(bool accepted MEMBER accepted)
public:
    using QObject::QObject;
    // The Command key of the views: Control on Linux (Qt maps it to Command on macOS).
    bool ctrl() const { return (modifiers & Qt::ControlModifier) != 0 || key == Qt::Key_Control; }
    int key = 0;
    int modifiers = 0;
    QString text;
    bool isAutoRepeat = false;
    bool accepted = false;
};

// Listens to every key press and release of the window it is in, whatever item has the
// focus and whether or not this item is visible (a hidden page keeps its keys). The window's
// key events reach the watchers before any item.
// Thread: UI thread. Moves its listener along when the item changes window.
class WindowKeys : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit WindowKeys(QQuickItem *parent = nullptr);
    ~WindowKeys() override;

Q_SIGNALS:
    void pressed(wl::WatchedKey *event);
    void released(wl::WatchedKey *event);

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QQuickWindow *window);

    QPointer<QQuickWindow> m_window;
};

} // namespace wl
