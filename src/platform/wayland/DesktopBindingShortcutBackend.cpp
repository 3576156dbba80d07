/*
 * Answers every grab with success and touches no key; the first grab of an object also prints to
 * stderr which commands to bind.
 */
#include "platform/wayland/DesktopBindingShortcutBackend.h"

#include <cstdio>

namespace wl {

Result<void> DesktopBindingShortcutBackend::grab(const Accelerator &accelerator)
{
    // Kept per object: later grabs stay silent whatever accelerator they name.
    if (!m_told) {
        m_told = true;
        std::fprintf(stderr,
                     "global shortcuts: running without X (natively on Wayland) on a desktop without the "
                     "global shortcuts portal, so no key is grabbed (%s and the others); bind them in the desktop's "
                     "keyboard settings to "
                     "`wordlark-cli toggle`, `wordlark-cli pick-translate` and `wordlark-cli pick-polish`\n",
                     qPrintable(accelerator.toString()));
    }
    return {};
}

} // namespace wl
