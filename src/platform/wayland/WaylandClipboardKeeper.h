#pragma once

#include "core/Result.h"
#include "platform/wayland/WaylandDataControl.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace wl {

// Puts saved clipboard contents back and keeps offering them, on a thread of its own with its
// own Wayland connection, until another application takes the clipboard. When the keeper is
// destroyed while it still holds the clipboard (the process is ending), a detached child
// process takes the contents over and serves them until the clipboard changes hands, so that
// ending the process does not empty the clipboard; the destructor returns once the child
// holds it.
// Thread: restore() may be called from any thread and blocks until the clipboard holds the
// contents again (or it failed). Destroy from a thread other than the keeper's own.
class WaylandClipboardKeeper
{
public:
    WaylandClipboardKeeper() = default;
    ~WaylandClipboardKeeper();
    WaylandClipboardKeeper(const WaylandClipboardKeeper &) = delete;
    WaylandClipboardKeeper &operator=(const WaylandClipboardKeeper &) = delete;

    // Offers `contents` as the clipboard; a clipboard that had no owner is emptied again.
    Result<void> restore(WaylandSavedClipboard contents);

private:
    void run();
    bool ensureThread();

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::thread m_thread;
    int m_wake[2] = {-1, -1};
    bool m_running = false;
    bool m_stop = false;
    bool m_holding = false;
    std::optional<WaylandSavedClipboard> m_pending;
    std::optional<WaylandSavedClipboard> m_held; // what is offered now, for the hand-over
    std::optional<Result<void>> m_outcome;
};

} // namespace wl
