#pragma once

#include "core/Result.h"

#include <QStringList>

namespace wl {

// Synthesises keyboard input into whatever window has the keyboard focus.
// Thread: blocks its caller (a worker thread) until the last key event has been delivered to
// the system; safe to call from several threads (calls are typed one after another).
class KeyTyper
{
public:
    virtual ~KeyTyper() = default;

    // Types each cluster (one user-perceived character: one or more code points) in order.
    // An empty list types nothing. Fails when the system refuses synthetic input.
    virtual Result<void> typeClusters(const QStringList &clusters) = 0;
};

} // namespace wl
