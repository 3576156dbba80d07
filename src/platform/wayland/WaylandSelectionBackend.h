#pragma once

#include "platform/SelectionBackend.h"
#include "platform/wayland/WaylandClipboardKeeper.h"

#include <QUrl>

#include <chrono>

namespace wl {

// Selected-text capture on a Wayland desktop, each call on a private connection to the
// compositor:
// - the frontmost application is the active toplevel's app id (foreign-toplevel list);
// - its offered selection is the primary selection, read through data control (the text the
//   user last selected in any program, native or Xwayland);
// - the copy way presses the application's copy key through the compositor's virtual keyboard
//   (wtype), waits for the clipboard to change hands, reads it, and puts every format of the
//   previous clipboard back; terminals never get Control+C.
// Without data control (GNOME) no application's selection can be read: not trusted.
// Thread: calls block their caller; the reader serialises them.
class WaylandSelectionBackend : public SelectionBackend
{
public:
    struct Timing {
        std::chrono::milliseconds copyWait{500};  // for the clipboard to change hands
        std::chrono::milliseconds transfer{1500}; // for one selection owner to answer
        std::chrono::milliseconds keys{2000};     // for the copy key to be sent
    };

    WaylandSelectionBackend();
    explicit WaylandSelectionBackend(Timing timing);

    bool isTrusted() override;
    Result<QString> frontmostApplication() override;
    Result<QString> readSelectedText(const QString &app) override;
    Result<QString> copySelectedText(const QString &app) override;
    // No permission to grant: the help on what this desktop allows, as on X11.
    void openPermissionSettings() override;
    void setPermissionHelp(const QUrl &page) { m_help = page; }

private:
    Timing m_timing;
    QUrl m_help;
    WaylandClipboardKeeper m_keeper;
};

} // namespace wl
