#pragma once

#include "platform/Accelerator.h"

#include <QString>

namespace wl {

// The line of a sway (or i3) configuration that runs `command` on `accelerator`:
// "bindsym Ctrl+Alt+space exec wordlark-cli toggle". Modifiers in sway's names (Shift, Ctrl,
// Alt, Mod4), the key by its keysym name (space, c, F5, Return, comma …). Pure.
QString swayBindingLine(const Accelerator &accelerator, const QString &command);

} // namespace wl
