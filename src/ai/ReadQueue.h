#pragma once

#include <functional>

namespace wl {

// Where provider answers are checked and their replies made: one background thread shared
// by the process, so that a long answer never holds the AI client's I/O thread (the
// transfers, timeouts and every other lookup) and the I/O thread can stop at once.
// Jobs run in the order posted. The thread is never joined: a job still running when the
// process ends is given up with it (it holds only what its own captures keep alive).
// Thread: post() from any thread.
namespace ReadQueue {
void post(std::function<void()> job);
}

} // namespace wl
