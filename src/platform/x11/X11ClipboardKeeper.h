#pragma once

#include "platform/ClipboardKeeper.h"
#include "platform/x11/X11SelectionServer.h"
#include "platform/x11/X11SelectionTransfer.h"

#include <memory>
#include <optional>

namespace wl {

// Puts saved clipboard contents back and keeps offering them, on a thread of its own with its
// own X connection, until another application takes the clipboard. Where a clipboard manager
// runs (the CLIPBOARD_MANAGER owner), it is asked to save the restored contents at once
// (SAVE_TARGETS), and it then keeps them; without one the log says so once. When the keeper
// finishes while it still holds the clipboard (the process is ending), the contents go to the
// clipboard manager, or else to a small detached child process that serves them until the
// clipboard changes hands, so that ending the process does not empty the clipboard.
// restore() offers its contents as the clipboard; a clipboard that had no owner is made
// ownerless. It waits 3 s at most for the keeper's thread.
// Thread: restore() may be called from any thread and blocks until the clipboard holds the
// contents again (or it failed). Destroy from a thread other than the keeper's own.
class X11ClipboardKeeper : public ClipboardKeeper<SavedSelection>
{
public:
    X11ClipboardKeeper();
    ~X11ClipboardKeeper();

    // Hands what the keeper still holds over as described above and stops its thread; a
    // later restore() starts it again. Blocks for a few seconds at most. Destruction does
    // the same.
    void finish() { stop(); }

private:
    void begin() override;
    Result<void> offer(SavedSelection contents) override;
    bool idle() override;
    void end() override;

    // Keeper thread only.
    Result<std::unique_ptr<X11Connection>> m_opened = nullptr;
    X11Connection *m_x = nullptr; // from m_opened; null when it could not be opened
    std::optional<X11SelectionServer> m_server;
    bool m_toldNoManager = false;
};

} // namespace wl
