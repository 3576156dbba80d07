#pragma once

#include <chrono>
#include <string>

namespace wl::bench {

// Plain loopback TCP for the server benchmarks: a client as lean as the server under test.
using Clock = std::chrono::steady_clock;

// A loopback port free at the time of asking.
int freePort();
// A connected socket to 127.0.0.1:`port` (TCP_NODELAY), or -1.
int connectTo(int port);
// Sends all of `s` at once; false when the connection took less (or is gone).
bool sendAll(int fd, const std::string &s);

} // namespace wl::bench
