#pragma once

#include "platform/ClipboardKeeper.h"
#include "platform/wayland/WaylandDataControl.h"

#include <memory>
#include <optional>

namespace wl {

class ClipboardServer;

// Puts saved clipboard contents back and keeps offering them, on a thread of its own with its
// own Wayland connection, until another application takes the clipboard. When the keeper is
// destroyed while it still holds the clipboard (the process is ending), a detached child
// process takes the contents over and serves them until the clipboard changes hands, so that
// ending the process does not empty the clipboard; the destructor returns once the child
// holds it.
// restore() offers its contents as the clipboard; a clipboard that had no owner is emptied
// again.
// Thread: restore() may be called from any thread and blocks until the clipboard holds the
// contents again (or it failed). Destroy from a thread other than the keeper's own.
class WaylandClipboardKeeper : public ClipboardKeeper<WaylandSavedClipboard>
{
public:
    WaylandClipboardKeeper();
    ~WaylandClipboardKeeper();

private:
    Result<void> offer(WaylandSavedClipboard contents) override;
    bool idle() override;
    void end() override;

    // Keeper thread only.
    std::unique_ptr<ClipboardServer> m_server;
    std::optional<WaylandSavedClipboard> m_held; // what is offered now, for the hand-over
};

} // namespace wl
