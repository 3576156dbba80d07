#pragma once

#include <QString>
#include <QStringView>

namespace wl {

// `text` with every C0 and C1 control character removed except newline and tab (and DEL):
// what a service or a model wrote can then not move the cursor, clear the screen, retitle
// the window or write the clipboard (OSC 52) of the terminal the CLI prints to. The CLI's
// own colour codes are added after this, never passed through it.
QString printableText(QStringView text);

} // namespace wl
