#pragma once

#include "core/Result.h"

#include <QStringList>

namespace wl {

// The command-line arguments after the program name, decoded as UTF-8 exactly: nothing is
// dropped (a leading U+FEFF stays), and an argument that is not valid UTF-8 is an error
// naming it, never a text with U+FFFD in place of its bytes.
Result<QStringList> decodeArguments(int argc, const char *const *argv);

} // namespace wl
