#pragma once

#include "core/Result.h"
#include "vocab/VocabEntry.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace wl {

// The notebook as CSV (RFC 4180): UTF-8, a header row, CRLF line ends, fields quoted when
// they hold a comma, a quote, a line break or surrounding space, quotes doubled.
namespace vocabcsv {

// The columns written, in order; import takes any of them in any order and needs "word".
QStringList columns();

QByteArray write(const QList<VocabEntry> &entries);

// Reads a file `write` made (or one with a subset of its columns). An empty value is the
// field's default. Fails with the line of the first fault: an unterminated quote, a row whose
// field count differs from the header's, an unknown or repeated column, no "word" column, an
// empty word, a time, count or number that does not parse.
Result<QList<VocabEntry>> read(const QByteArray &data);

} // namespace vocabcsv
} // namespace wl
