#pragma once

#include "core/Result.h"
#include "platform/x11/X11SelectionTransfer.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace wl {

// Puts saved clipboard contents back and keeps offering them, on a thread of its own with its
// own X connection, until another application takes the clipboard. Where a clipboard manager
// runs (the CLIPBOARD_MANAGER owner), it is asked to save the restored contents at once
// (SAVE_TARGETS), and it then keeps them; without one the log says so once. When the keeper
// finishes while it still holds the clipboard (the process is ending), the contents go to the
// clipboard manager, or else to a small detached child process that serves them until the
// clipboard changes hands, so that ending the process does not empty the clipboard.
// Thread: restore() may be called from any thread and blocks until the clipboard holds the
// contents again (or it failed). Destroy from a thread other than the keeper's own.
class X11ClipboardKeeper
{
public:
    X11ClipboardKeeper() = default;
    ~X11ClipboardKeeper();
    X11ClipboardKeeper(const X11ClipboardKeeper &) = delete;
    X11ClipboardKeeper &operator=(const X11ClipboardKeeper &) = delete;

    // Offers `contents` as the clipboard; a clipboard that had no owner is made ownerless.
    Result<void> restore(SavedSelection contents);

    // Hands what the keeper still holds over as described above and stops its thread; a
    // later restore() starts it again. Blocks for a few seconds at most. Destruction does
    // the same.
    void finish();

private:
    void run();
    bool ensureThread();

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::thread m_thread;
    int m_wake[2] = {-1, -1};
    bool m_running = false;
    bool m_stop = false;
    bool m_toldNoManager = false; // keeper thread only
    std::optional<SavedSelection> m_pending;
    std::optional<Result<void>> m_outcome;
};

} // namespace wl
