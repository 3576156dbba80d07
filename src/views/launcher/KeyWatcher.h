#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

namespace wl {

// Sees every key press of a window, whichever item has the focus, before the item does, and
// lets it through untouched (default actions are never suppressed). For keys that must act on
// every page of the launcher.
// Thread: UI thread.
class KeyWatcher : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY windowChanged)

public:
    explicit KeyWatcher(QObject *parent = nullptr);

    QWindow *window() const { return m_window; }
    void setWindow(QWindow *window);

Q_SIGNALS:
    void windowChanged();
    // `key` is a Qt::Key, `modifiers` Qt::KeyboardModifiers.
    void pressed(int key, int modifiers);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWindow> m_window;
};

} // namespace wl
