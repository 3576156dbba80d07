#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

namespace wl {

// The window that has the keyboard in sway, as its IPC socket ($SWAYSOCK) reports it.
struct SwayFocusedWindow {
    QRect rect;            // in layout coordinates (logical pixels, as Xwayland's root)
    bool xwayland = false; // an X11 program's window
    qint64 pid = 0;
    qint64 id = 0; // sway's container id (for `[con_id=…]` commands)
    QString name;  // its title
};

// Asks sway over $SWAYSOCK; nothing when sway does not answer within a short wait or no window
// has the keyboard. Thread: any (a private connection).
std::optional<SwayFocusedWindow> swayFocusedWindow();
// Runs one sway command ("[id=…] move absolute position 10 20"); true when sway answered
// that it succeeded. Thread: any (a private connection); waits a few milliseconds at most.
bool swayCommand(const QString &command);
// Where sway shows the window of process `pid` titled exactly `title` (layout coordinates);
// nothing when sway does not answer or has no such window. Thread: any.
std::optional<QRect> swayWindowRect(qint64 pid, const QString &title);
// The same in a GET_TREE answer. Pure.
std::optional<QRect> windowRectInTree(const QByteArray &treeJson, qint64 pid, const QString &title);
// The focused window in a GET_TREE answer. Pure.
std::optional<SwayFocusedWindow> focusedWindowInTree(const QByteArray &treeJson);

// The windows shown on sway's outputs now (layout coordinates), topmost first: full-screen
// windows, then floating ones from the top of their stack, then tiled ones; nothing when
// sway does not answer. Thread: any (a private connection).
std::optional<QList<QRect>> swayVisibleWindows();
// The same from a GET_TREE answer. Pure.
QList<QRect> visibleWindowsInTree(const QByteArray &treeJson);

// Where the pick window goes in a Wayland session: at the pointer when it is known (the X
// pointer is live only over an X11 window), else at the middle of the window that has the
// keyboard, else at the pointer's last known place. `ownPid`: this process, whose panels are
// never the window the user reads. Pure.
QPoint waylandPickAnchor(const std::optional<SwayFocusedWindow> &focused, QPoint xPointer, qint64 ownPid);
// The same where the pointer may be unknown (`pointer` empty: it lies over no X11 window, or
// there is no X at all): nothing when neither it nor a window with the keyboard is known.
std::optional<QPoint> waylandPickAnchor(const std::optional<SwayFocusedWindow> &focused,
                                        const std::optional<QPoint> &pointer, qint64 ownPid);

// A sway criteria that matches the toplevel window of process `pid` titled exactly `title`.
// Pure.
QString swayWindowCriteria(qint64 pid, const QString &title);

} // namespace wl
