#pragma once

#include "core/Result.h"
#include "platform/x11/X11SelectionTransfer.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace wl {

// Puts saved clipboard contents back and keeps offering them, on a thread of its own with its
// own X connection, until another application takes the clipboard. When the keeper is
// destroyed while it still holds the clipboard (the process is ending), a small detached
// child process takes the contents over and serves them until the clipboard changes hands,
// so that ending the process does not empty the clipboard.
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

private:
    void run();
    bool ensureThread();

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::thread m_thread;
    int m_wake[2] = {-1, -1};
    bool m_running = false;
    bool m_stop = false;
    std::optional<SavedSelection> m_pending;
    std::optional<Result<void>> m_outcome;
};

} // namespace wl
