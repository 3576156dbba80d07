#pragma once

#include <memory>

namespace wl {

class KeyTyper;
class SelectionBackend;

// The real backends of the platform this build targets (x11 on Linux). Each opens its own
// connection to the system when it is used, on the thread that uses it, so it works without
// a GUI (wordlark-cli) as well as inside the application.
std::unique_ptr<SelectionBackend> createSelectionBackend();
std::unique_ptr<KeyTyper> createKeyTyper();

} // namespace wl
