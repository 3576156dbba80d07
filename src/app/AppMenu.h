#pragma once

#include <QJsonValue>
#include <QObject>

#include <functional>

class QWindow;

namespace wl {

// The application menu's keys, as window-level shortcuts on the panels that have the
// keyboard: Ctrl+W (item "hide") and Esc (item "hide_esc") emit "global_hide" (payload "") to
// every window; Ctrl+Q (item "quit") quits through the normal path, on which the settings
// store saves. Esc still reaches the focused view afterwards (the pick view copies on it), and
// does not hide while a view of the window claims it (kEscapeClaimedProperty, ViewTools.h);
// Ctrl+W and Ctrl+Q are taken. The standard edit keys (copy, paste, cut, select all, undo,
// redo) are left to the text fields, which handle them themselves.
// Thread: UI thread.
class AppMenu : public QObject
{
    Q_OBJECT
public:
    using Emit = std::function<void(const QString &event, const QJsonValue &payload)>;

    AppMenu(Emit emitEvent, std::function<void()> quit, QObject *parent = nullptr);

    // Gives `window` the menu's keys. The window must outlive this object or be destroyed
    // first (the filter is removed with it).
    void attach(QWindow *window);
    // The handler: what choosing item `id` does.
    void choose(const QString &id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Emit m_emit;
    std::function<void()> m_quit;
};

} // namespace wl
