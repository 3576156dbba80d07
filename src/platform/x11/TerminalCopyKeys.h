#pragma once

#include <QString>

namespace wl {

// Which keystroke makes an application copy its selection to the clipboard.
enum class CopyKey {
    ControlC,      // ordinary applications
    ControlShiftC, // terminal emulators whose copy key it is by default
    None,          // terminals where every Control key reaches the running program
};

// The copy key for the application whose window class is `windowClass` (WM_CLASS, either
// part; case ignored). Terminal emulators never get Control+C, which would interrupt the
// program running in them.
CopyKey copyKeyForWindowClass(const QString &windowClass);

} // namespace wl
