#pragma once

#include "core/Result.h"

#include <QMetaType>
#include <QString>
#include <QStringView>

namespace wl {

// A global shortcut's key combination, parsed from the accelerator notation: modifier names
// and one key joined by "+" ("Shift+CommandOrControl+Space"). Names are case-insensitive.
// "CommandOrControl" (and CmdOrCtrl, CommandOrCtrl, CmdOrControl) means Control on this
// platform; "Command"/"Cmd"/"Super"/"Meta" mean the Super key; "Option" means Alt.
// Keys: letters, digits, F1–F24, Space, Enter, Tab, Escape, Backspace, Delete, Insert, Home,
// End, PageUp, PageDown, arrows, and the punctuation keys by sign or by name (Plus, Comma …).
struct Accelerator {
    enum Modifier : unsigned {
        Shift = 1,
        Control = 2,
        Alt = 4,
        Super = 8,
    };

    unsigned modifiers = 0; // Modifier bits
    QString key;            // canonical key name: "A", "7", "F5", "Space", "Comma", ...

    static Result<Accelerator> parse(QStringView text);

    // Canonical text, modifiers in a fixed order: "Shift+Control+Space".
    QString toString() const;

    // The key's XKB keysym name, as sway's bindings and the desktop portal's shortcut triggers
    // name it: "space", "c" (letters in lower case), "7", "F5", "Return", "Next", "comma".
    QString keysymName() const;

    friend bool operator==(const Accelerator &a, const Accelerator &b)
    {
        return a.modifiers == b.modifiers && a.key == b.key;
    }
};

size_t qHash(const Accelerator &a, size_t seed = 0) noexcept;

} // namespace wl

Q_DECLARE_METATYPE(wl::Accelerator)
