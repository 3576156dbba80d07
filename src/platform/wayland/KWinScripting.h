#pragma once

#include <QDBusConnection>
#include <QRect>
#include <QString>

#include <chrono>
#include <optional>

namespace wl {

// The window that is active in KWin (KDE Plasma), as KWin's scripting reports it.
struct KWinActiveWindow {
    QRect frame;    // in the desktop's logical coordinates (as Xwayland's root)
    qint64 pid = 0; // its process
};

// Whether KWin answers on `bus` (its scripting service is there). Thread: any.
bool kwinAvailable(const QDBusConnection &bus);

// Asks KWin on `bus`: a small script is loaded over D-Bus, run, and reports the active
// window's frame back to a private object of this call; the script is unloaded afterwards.
// Nothing when KWin is not there, no window is active, or no answer comes within `timeout`.
// Thread: any thread with a Qt event dispatcher (a QThread, the thread pool's included): it
// turns a local event loop while it waits, so never call it from the UI thread.
std::optional<KWinActiveWindow> kwinActiveWindow(const QDBusConnection &bus,
                                                 std::chrono::milliseconds timeout = std::chrono::milliseconds(400));

// The script that reports the active window to `method` of `path`/`interface` at bus name
// `service` (KWin 6 names it activeWindow, KWin 5 activeClient). Pure.
QString kwinReportScript(const QString &service, const QString &path, const QString &interface, const QString &method);

} // namespace wl
