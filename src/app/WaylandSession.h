#pragma once

#include <QString>

class QWidget;

namespace wl {

class KeyValueStore;

// A Wayland desktop session. The app runs through Xwayland there when an X server answers,
// and its global X11 key grabs only see keys typed into X11 windows; without one it runs on
// Qt's Wayland plugin and grabs no keys at all. Either way the user binds the shortcuts to
// wordlark-cli commands in the desktop's own keyboard settings (unless the portal binds them).
class WaylandSession
{
public:
    // True when the desktop session is a Wayland one: XDG_SESSION_TYPE is "wayland", or a
    // WAYLAND_DISPLAY is set.
    static bool detected();
    // Before the application object exists: in a Wayland session, runs Qt on X11 (Xwayland)
    // where an X server answers, else natively on Wayland, unless the user chose a platform
    // in QT_QPA_PLATFORM (see chooseQtPlatform).
    static void choosePlatform();

    // The notice window's title.
    static QString noticeTitle();
    // The settings key that records that the notice was shown (in store ".settings").
    static QString noticeShownKey();

    // On the first start in a Wayland session: shows the notice (non-modal, deletes itself
    // when closed) and records it in `settings`, so it never shows again. Returns the notice
    // window, or null when nothing was shown (not Wayland, shown before, or the record could
    // not be read). Needs a QApplication. Thread: UI thread.
    static QWidget *showNoticeOnce(KeyValueStore &settings, bool wayland);
};

} // namespace wl
