#pragma once

#include "platform/KeyTyper.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace wl {

// Types text on X11 with XTEST, on a private connection to $DISPLAY. Characters the keyboard
// has are typed on their keys; for the others unused keycodes are bound to their keysyms and
// pressed (both shift levels of a key are used, the second with Shift; a key with one
// character repeats it on both, so letters keep their case). The text goes in stretches: the
// keys a stretch needs are rebound together before any of its keys is pressed (a character
// already bound is pressed again; a new one takes the level used longest ago), then the whole
// stretch is typed. Clients learn of a rebinding before the presses that follow it, but fetch
// the mapping only when they get to them, which on a busy machine can be late: so a level is
// rebound only `reuseAfter` after its last press, and no key is rebound within `settle` of
// any press (an Xlib client loads the mapping when it decodes its first key and misses a
// change made meanwhile).
// A client decodes a key with the mapping it fetches when it gets to the key, which on a busy
// machine can be long after the press: so the original mapping of the rebound keys (unused
// keys: no keyboard sends them) is put back only `restoreAfter` after the last press, on a
// thread of the typer's own, and a paste in the meantime types on the keys as they are. A
// client that lags further behind than that would decode every key with the original (empty)
// mapping and get nothing: so where the focused window answers _NET_WM_PING (most toolkits
// do), it is pinged after the last press, and the mapping goes back only once it has answered
// (it has then read every key before the ping), or `catchUpWait` after the last press.
// Caps Lock is switched off while typing.
// Thread: calls from several threads are typed one after another, never interleaved.
// Destruction waits for the original mapping to be put back.
class X11KeyTyper : public KeyTyper
{
public:
    struct Timing {
        // Least time between a press and the next rebinding, and between a level's last
        // press and its rebinding (both measured by bench_x11_typing).
        std::chrono::microseconds settle{25000};
        std::chrono::microseconds reuseAfter{300000};
        // Least time between two rebindings of one stretch.
        std::chrono::microseconds remapGap{0};
        // Least time between the last press and putting the original mapping back.
        std::chrono::microseconds restoreAfter{2000000};
        // The longest the putting back waits for the focused client to answer its ping.
        std::chrono::milliseconds catchUpWait{10000};
        int keys = 64; // unused keycodes to type with, at most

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
    std::mutex m_typing; // guards everything below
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
