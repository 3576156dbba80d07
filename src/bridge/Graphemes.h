#pragma once

#include <QString>
#include <QStringList>

namespace wl {

// Splits `text` into extended grapheme clusters (user-perceived characters), in order.
// Concatenating the result gives `text` back. Thread: reentrant.
QStringList splitGraphemes(const QString &text);

} // namespace wl
