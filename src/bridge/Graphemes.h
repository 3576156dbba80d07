#pragma once

#include <QString>
#include <QStringList>

namespace wl {

// Splits `text` into extended grapheme clusters (user-perceived characters), in order.
// Concatenating the result gives `text` back. Thread: reentrant.
QStringList splitGraphemes(const QString &text);

// The longest prefix of `text` of at most `maxUnits` UTF-16 units that ends on a grapheme
// boundary, as a length (text.size() when the text is short enough). Only the clusters
// around the cut are examined, whatever the length of `text`; a single cluster longer than
// `maxUnits` is cut between code points.
qsizetype graphemePrefixLength(const QString &text, qsizetype maxUnits);

} // namespace wl
