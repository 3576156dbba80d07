#pragma once

#include "core/Result.h"

#include <QString>

namespace wl {

class KeyTyper;
class SelectionBackend;

// The host command `paste`: types text into the window that has the keyboard focus, one
// user-perceived character at a time, without going through the clipboard.
//
// A terminal window types a line break as Return, which runs whatever stands before it:
// text typed into a known terminal (its WM_CLASS, see isTerminalWindowClass) has each line
// break typed as a space instead. That holds in every terminal and for every program running
// in it, unlike a paste through the clipboard and the terminal's paste key, which depends on
// the terminal's key bindings and on the program inside asking for bracketed paste (a program
// that does not would still run each pasted line). Other windows (editors) keep their line
// breaks.
// Thread: paste() blocks its caller (a worker thread). The typer and the backend must outlive
// this object.
class PasteBack
{
public:
    // `windows` names the focused window's application; null: every window is typed into as
    // an editor.
    explicit PasteBack(KeyTyper &typer, SelectionBackend *windows = nullptr);

    // Returns once every character has been posted; an empty text posts nothing. Fails when
    // the system refuses synthetic input.
    Result<void> paste(const QString &text);

    // Whether an application name (a WM_CLASS class or instance, any case) is a terminal
    // emulator: xterm, gnome-terminal, konsole, kitty, alacritty, foot, wezterm,
    // xfce4-terminal, terminator, tilix, urxvt, st and their usual variants.
    static bool isTerminalWindowClass(const QString &name);
    // `text` with every line break (CR LF, CR, LF) as one space.
    static QString lineBreaksAsSpaces(const QString &text);

private:
    KeyTyper &m_typer;
    SelectionBackend *m_windows;
};

} // namespace wl
