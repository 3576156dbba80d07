#pragma once

#include <QStringList>

namespace wl {

// wordlark-cli lookup TEXT [--model translation|polish] [--kind KIND] [--json]
// Looks TEXT up through the app's lookup client and settings (headless host) and prints a
// readable answer, or the service's JSON as received with --json. Returns the exit status:
// 0 done, 1 the lookup failed (its error on stderr), 2 bad usage.
int runLookupCommand(const QStringList &args);

} // namespace wl
