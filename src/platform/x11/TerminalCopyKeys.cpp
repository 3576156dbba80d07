/*
 * Chooses the copy keystroke for an application by looking its window class up in two fixed sets
 * of terminal names. A name found in neither set counts as an ordinary application. The sets are
 * built on the first call and only read afterwards, so the function keeps no other state between
 * calls.
 */
#include "platform/x11/TerminalCopyKeys.h"

#include <QSet>

namespace wl {

// Whole names are compared, not parts of them: "foot" and "footclient" each need their own entry.
// A terminal known by both a plain name and a reverse-domain id, such as "ghostty" and
// "com.mitchellh.ghostty", is listed under both. Entries must be in lower case, because the name
// looked up is lowered first and an entry with a capital would never match.
CopyKey copyKeyForWindowClass(const QString &windowClass)
{
    // Terminals that copy with Control+Shift+C out of the box.
    static const QSet<QString> shiftCopy = {"gnome-terminal",
                                            "gnome-terminal-server",
                                            "kgx",
                                            "org.gnome.console",
                                            "org.gnome.ptyxis",
                                            "ptyxis",
                                            "konsole",
                                            "org.kde.konsole",
                                            "yakuake",
                                            "xfce4-terminal",
                                            "mate-terminal",
                                            "lxterminal",
                                            "qterminal",
                                            "terminator",
                                            "tilix",
                                            "com.gexperts.tilix",
                                            "guake",
                                            "tilda",
                                            "sakura",
                                            "terminology",
                                            "alacritty",
                                            "kitty",
                                            "wezterm",
                                            "org.wezfurlong.wezterm",
                                            "foot",
                                            "footclient",
                                            "st",
                                            "st-256color",
                                            "deepin-terminal",
                                            "io.elementary.terminal",
                                            "cool-retro-term",
                                            "hyper",
                                            "tabby",
                                            "terminal",
                                            "blackbox",
                                            "com.raggesilver.blackbox",
                                            "ghostty",
                                            "com.mitchellh.ghostty",
                                            "contour",
                                            "rio",
                                            "termite",
                                            "roxterm",
                                            "lilyterm",
                                            "evilvte",
                                            "cutefish-terminal",
                                            "zutty",
                                            "warp"};
    // Terminals whose Control+Shift+C reaches the program as Control+C: selection only.
    static const QSet<QString> noCopyKey = {"xterm",          "uxterm", "urxvt", "rxvt",   "rxvt-unicode",
                                            "urxvt-256color", "eterm",  "aterm", "mlterm", "9term",
                                            "pterm",          "putty",  "xvt",   "kterm",  "mrxvt"};
    // Brings the name to the form of the entries: " XTerm " becomes "xterm" and "Alacritty"
    // becomes "alacritty".
    const QString key = windowClass.trimmed().toLower();
    // Asked first, so a name that ended up in both sets would get no key rather than a keystroke.
    // No name is in both now.
    if (noCopyKey.contains(key))
        return CopyKey::None;
    if (shiftCopy.contains(key))
        return CopyKey::ControlShiftC;
    // Also the answer for an empty or unknown name, so a terminal missing from both sets is sent
    // Control+C. Adding a terminal to one of them is what keeps that key away from it.
    return CopyKey::ControlC;
}

} // namespace wl
