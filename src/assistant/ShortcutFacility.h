#pragma once

#include "core/Result.h"

#include <QString>

#include <functional>

namespace wl {

// The window shell's global-shortcut facility as the front end sees it: register an
// accelerator string ("Shift+CommandOrControl+Space") with a handler, unregister it.
// Registering a combination already registered fails, as does unregistering one that is not.
// Thread: the front end's (UI) thread; handlers run there.
class ShortcutFacility
{
public:
    using Handler = std::function<void()>;

    virtual ~ShortcutFacility() = default;
    virtual Result<void> registerShortcut(const QString &accelerator, Handler handler) = 0;
    virtual Result<void> unregisterShortcut(const QString &accelerator) = 0;
};

} // namespace wl
