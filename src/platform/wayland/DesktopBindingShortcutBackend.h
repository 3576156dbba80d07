#pragma once

#include "platform/ShortcutBackend.h"

namespace wl {

// Global shortcuts where this process can grab no key: a native Wayland run (no X server)
// on a desktop without the GlobalShortcuts portal. The user binds the keys in the desktop's
// own settings to the wordlark-cli commands, which reach the running app over the session
// bus; the settings page and the first-start notice show those lines. A grab holds nothing
// and succeeds, so the keys in force are still recorded and shown; the first one logs, once,
// that no key is grabbed. Thread: UI thread.
class DesktopBindingShortcutBackend : public ShortcutBackend
{
    Q_OBJECT
public:
    using ShortcutBackend::ShortcutBackend;

    Result<void> grab(const Accelerator &accelerator) override;
    void release(const Accelerator &) override {}

private:
    bool m_told = false;
};

} // namespace wl
