#pragma once

#include "core/Result.h"

#include <QString>

namespace wl {

class KeyTyper;

// The host command `paste`: types text into the window that has the keyboard focus, one
// user-perceived character at a time, without going through the clipboard.
// Thread: paste() blocks its caller (a worker thread). The typer must outlive this object.
class PasteBack
{
public:
    explicit PasteBack(KeyTyper &typer);

    // Returns once every character has been posted; an empty text posts nothing. Fails when
    // the system refuses synthetic input.
    Result<void> paste(const QString &text);

private:
    KeyTyper &m_typer;
};

} // namespace wl
