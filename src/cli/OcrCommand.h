#pragma once

#include <QIODevice>
#include <QStringList>
#include <QTextStream>

namespace wl {

// `wordlark-cli ocr IMAGE [--lang auto|eng|chi_sim]`: prints the text read in IMAGE (a PNG or
// JPEG file, or "-" for standard input) and exits 0; an image that cannot be read, or holds
// nothing to read, gives a message on stderr and exit 1; a usage error exit 2.
int runOcrCommand(const QStringList &args);

// The same, with the streams given; `input` is read for "-".
int runOcrCommand(const QStringList &args, QIODevice &input, QTextStream &out, QTextStream &err);

} // namespace wl
