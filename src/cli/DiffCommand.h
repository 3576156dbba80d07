#pragma once

#include <QStringList>
#include <QTextStream>

namespace wl {

// `wordlark-cli diff [--words | --chars [--ignore-case]] [--json] OLD NEW`: shows what changed
// from OLD to NEW (word diff unless --chars). Prints to stdout and exits 0; a usage error goes
// to stderr with exit 2. Added text is shown bold, underlined and green and removed text struck
// through in red when stdout is a terminal, between "{+ +}" and "[- -]" otherwise; --json
// prints the segments as one compact JSON array instead.
int runDiffCommand(const QStringList &args);

// The same, writing to the given streams; `terminal` selects the coloured rendering.
int runDiffCommand(const QStringList &args, QTextStream &out, QTextStream &err, bool terminal);

} // namespace wl
