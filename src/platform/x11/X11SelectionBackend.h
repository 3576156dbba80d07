#pragma once

#include "platform/SelectionBackend.h"
#include "platform/x11/X11ClipboardKeeper.h"

#include <QUrl>

#include <chrono>

namespace wl {

// Selected-text capture on X11, each call on a private connection to $DISPLAY:
// - the frontmost application is the active window's (_NET_ACTIVE_WINDOW, else the focus
//   window's top-level client) WM_CLASS class;
// - its offered selection is the PRIMARY selection, but only while that application owns it
//   (a PRIMARY left behind by another application is not this one's selection);
// - the copy way presses the application's copy key with XTEST once the user has let go of
//   the modifier keys, waits (XFIXES) for the clipboard to change hands, reads it, and puts
//   every format of the previous clipboard back; terminals never get Control+C.
// Thread: calls block their caller; the reader serialises them.
class X11SelectionBackend : public SelectionBackend
{
public:
    struct Timing {
        std::chrono::milliseconds copyWait{500};      // for the clipboard to change hands
        std::chrono::milliseconds modifierWait{1500}; // for the user to let go of modifiers
        std::chrono::milliseconds transfer{1500};     // for one selection owner to answer
    };

    X11SelectionBackend();
    explicit X11SelectionBackend(Timing timing);

    // Capture needs an X server with XTEST (the copy key, typing back) and XFIXES (clipboard
    // changes). In a Wayland session the X server only sees X11 applications (XWayland): the
    // selections and keyboard of every other application are out of reach, so capture is not
    // offered there at all rather than failing for most windows.
    struct Environment {
        bool connected = false;
        bool xtest = false;
        bool xfixes = false;
        bool wayland = false; // isWaylandSession()
    };
    static bool trustedIn(const Environment &env);

    bool isTrusted() override;
    Result<QString> frontmostApplication() override;
    Result<QString> readSelectedText(const QString &app) override;
    Result<QString> copySelectedText(const QString &app) override;
    // There is no permission to grant on X11: the page shown is the help on what this desktop
    // allows (the About page's section on capture), opened with the desktop's default handler
    // without waiting for the browser. Nothing is opened while none is set.
    void openPermissionSettings() override;
    void setPermissionHelp(const QUrl &page) { m_help = page; }
    // The restored clipboard goes to the clipboard manager (or a helper process).
    void handOverBeforeExit() override { m_keeper.finish(); }

private:
    Timing m_timing;
    QUrl m_help;
    X11ClipboardKeeper m_keeper;
};

} // namespace wl
