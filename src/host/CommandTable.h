#pragma once

#include "host/CommandRegistry.h"

#include <functional>

namespace wl {

class HttpRelay;
class PanelCommands;
class ShortcutFacility;
class PasteBack;
class SelectionCapture;
class ScreenTextReader;

// What the command bodies reach. A missing service (nullptr) means the host runs without
// it — the headless host of wordlark-cli has no windows — and the commands that need it
// reject with a clear message instead of pretending to work.
struct HostServices {
    HttpRelay *relay = nullptr;
    // The panel commands and pick placement; null in a host without windows.
    PanelCommands *panels = nullptr;
    // The global-shortcut facility the front ends use; null in a host without windows.
    ShortcutFacility *shortcuts = nullptr;
    bool hasWindows = false;
    SelectionCapture *capture = nullptr;    // copy, frontmost_app, open_accessibility
    PasteBack *pasteBack = nullptr;         // paste
    ScreenTextReader *screenText = nullptr; // read_screen_text; null in a host without windows
    // Ends the process at once with status 0, skipping the normal-exit path.
    std::function<void()> exitNow;
};

// Adds every host command, in the order of the command table, to `registry`.
void installCommandTable(CommandRegistry &registry, HostServices &services);

} // namespace wl
