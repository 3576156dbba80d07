#pragma once

#include "platform/KeyTyper.h"

#include <chrono>
#include <mutex>

namespace wl {

// Types text on X11 with XTEST, on a private connection to $DISPLAY: a run of unused keycodes
// is bound to the keysyms of the next characters (both shift levels, so letters keep their
// case), those keys are pressed and released, and after a settle delay — time for every
// client to fetch the new mapping before it changes again — the next batch is bound. Caps
// Lock is switched off while typing and the original mapping is put back at the end.
// Thread: calls from several threads are typed one after another, never interleaved.
class X11KeyTyper : public KeyTyper
{
public:
    struct Timing {
        std::chrono::microseconds settle{25000};      // between two mappings; see bench_x11_typing
        int batch = 16;                               // keycodes bound at once (at most)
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
