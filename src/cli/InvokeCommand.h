#pragma once

#include <QStringList>

namespace wl {

// `wordlark-cli invoke NAME [JSON-ARGS]`: runs one host command through the host's registry
// in a headless host. Prints the compact JSON result on stdout (exit 0), the rejection on
// stderr (exit 1), or a usage error (exit 2). Needs a running QCoreApplication.
int runInvokeCommand(const QStringList &args);

} // namespace wl
