#pragma once

#include "platform/KeyTyper.h"

#include <chrono>
#include <mutex>

namespace wl {

// Types text on X11 with XTEST, on a private connection to $DISPLAY. Unused keycodes are
// bound to the keysyms of the characters (both shift levels, so letters keep their case) and
// pressed and released; a keysym already bound is pressed again, and when a new one is needed
// the key used longest ago is rebound. Clients decode a key with the mapping they fetched last,
// and they fetch the whole mapping again for every change when they get to its notification,
// which may be after later changes: so rebindings are spaced by a settle delay (the client
// keeps up) and a key is rebound only long after its last press (the client has decoded it).
// Caps Lock is switched off while typing; the original mapping is put back at the end.
// Thread: calls from several threads are typed one after another, never interleaved.
class X11KeyTyper : public KeyTyper
{
public:
    struct Timing {
        // Least time between two rebindings, and between a key's last press and its
        // rebinding (measured by bench_x11_typing).
        std::chrono::microseconds settle{25000};
        // Least time between the last press and putting the original mapping back.
        std::chrono::microseconds finalSettle{100000};
        int keys = 16; // unused keycodes to type with, at most

        std::chrono::milliseconds modifierWait{1500}; // for the user to let go of modifiers
    };

    X11KeyTyper();
    explicit X11KeyTyper(Timing timing);

    Result<void> typeClusters(const QStringList &clusters) override;

private:
    Timing m_timing;
    std::mutex m_typing;
};

// The keysyms that type `cluster`, in order: one per code point (Latin-1 keysyms where they
// exist, Unicode keysyms otherwise); a line break (LF, CR, CR LF) is Return, a tab is Tab;
// other control characters type nothing.
QList<uint32_t> keysymsForCluster(const QString &cluster);

} // namespace wl
