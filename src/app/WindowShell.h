#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QQmlEngine;
class QQuickWindow;

namespace wl {

struct AppConfig;

// Creates the application's windows from the configuration: hidden, frameless, transparent,
// always on top, kept out of the taskbar, no shadow. Both load the same UI entry
// (qrc:/Wordlark/Main.qml); the entry mounts the pick view when the window's address ends in
// "#pick" and the launcher view otherwise.
// Thread: UI thread only. Windows live as long as the shell; they are never closed.
class WindowShell : public QObject
{
    Q_OBJECT
public:
    explicit WindowShell(QObject *parent = nullptr);
    ~WindowShell() override;

    // Creates every window of `config`, hidden, with its native window already made. Each
    // window's UI gets the front end listed for its label (property `frontEnd`), if any.
    // Returns false (with a message on stderr) if the UI entry fails to load.
    bool createWindows(const AppConfig &config, const QHash<QString, QObject *> &frontEnds = {});

    QQuickWindow *window(const QString &label) const { return m_windows.value(label); }
    QQmlEngine *engine() const { return m_engine.get(); }

    // How long a shown panel goes without a key, click or wheel turn (or since it was shown)
    // before what its use left behind is given back, as when it hides.
    static constexpr int kRestMs = 1000;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<QQmlEngine> m_engine;
    QHash<QString, QQuickWindow *> m_windows;
    QTimer m_rest;
};

} // namespace wl
