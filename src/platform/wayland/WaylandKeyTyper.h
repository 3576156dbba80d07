#pragma once

#include "platform/KeyTyper.h"

#include <chrono>
#include <memory>
#include <mutex>

namespace wl {

// Types text on a Wayland desktop through the compositor's virtual keyboard (wtype): the
// keyboard's keymap holds the text's own characters, so every code point arrives exactly
// (combining marks, emoji, CJK), and Wayland delivers keymap and keys in order. Where the
// compositor offers no virtual keyboard, `fallback` (the X11 typer on Xwayland) types
// instead; which one typed is logged once per change.
// Thread: calls from several threads are typed one after another.
class WaylandKeyTyper : public KeyTyper
{
public:
    explicit WaylandKeyTyper(std::unique_ptr<KeyTyper> fallback);
    ~WaylandKeyTyper() override;

    Result<void> typeClusters(const QStringList &clusters) override;

    // wtype's arguments that type `text` (one call; the text after "--" so a leading "-" is
    // typed, not read as an option). Pure.
    static QStringList typingArguments(const QString &text);

private:
    std::mutex m_mutex;
    std::unique_ptr<KeyTyper> m_fallback;
    int m_lastWay = -1; // which way typed last, for the log
};

} // namespace wl
