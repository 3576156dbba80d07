#pragma once

#include "platform/KeyTyper.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace wl {

// Types text on X11 with XTEST, on a private connection to $DISPLAY. Unused keycodes are
// bound to the keysyms of the characters (both shift levels, so letters keep their case) and
// pressed and released; a keysym already bound is pressed again, and when a new one is needed
// the key used longest ago is rebound. Clients decode a key with the mapping they fetched last,
// and they fetch the whole mapping again for every change when they get to its notification,
// which may be after later changes: so rebindings are spaced by a settle delay (the client
// keeps up) and a key is rebound only long after its last press (the client has decoded it).
// A client decodes a key with the mapping it fetches when it gets to the key, which on a busy
// machine can be long after the press: so the original mapping of the rebound keys (unused
// keys: no keyboard sends them) is put back only `restoreAfter` after the last press, on a
// thread of the typer's own, and a paste in the meantime types on the keys as they are.
// Caps Lock is switched off while typing.
// Thread: calls from several threads are typed one after another, never interleaved.
// Destruction waits for the original mapping to be put back.
class X11KeyTyper : public KeyTyper
{
public:
    struct Timing {
        // Least time between two rebindings, and between a key's last press and its
        // rebinding (measured by bench_x11_typing).
        std::chrono::microseconds settle{25000};
        // Least time between the last press and putting the original mapping back.
        std::chrono::microseconds restoreAfter{2000000};
        int keys = 16; // unused keycodes to type with, at most

        std::chrono::milliseconds modifierWait{1500}; // for the user to let go of modifiers
    };

    X11KeyTyper();
    explicit X11KeyTyper(Timing timing);
    ~X11KeyTyper() override;

    Result<void> typeClusters(const QStringList &clusters) override;

private:
    struct Borrowed;
    void restoreLoop();
    void restore(); // m_typing held

    Timing m_timing;
    std::mutex m_typing;                 // guards everything below
    std::condition_variable m_wake;
    std::unique_ptr<Borrowed> m_borrowed; // keys rebound and not yet put back
    bool m_quit = false;
    std::thread m_restorer;
};

// The keysyms that type `cluster`, in order: one per code point (Latin-1 keysyms where they
// exist, Unicode keysyms otherwise); a line break (LF, CR, CR LF) is Return, a tab is Tab;
// other control characters type nothing.
QList<uint32_t> keysymsForCluster(const QString &cluster);

} // namespace wl
