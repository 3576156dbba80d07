#pragma once

#include "platform/KeyTyper.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

namespace wl {

// Types text on a Wayland desktop through the compositor's virtual keyboard (wtype): the
// keyboard's keymap holds the text's own characters, so every code point arrives exactly
// (combining marks, emoji, CJK), and Wayland delivers keymap and keys in order. Where the
// compositor offers no virtual keyboard (GNOME), `fallback` (the X11 typer on Xwayland)
// types, but only into an Xwayland window: its keys reach no native one. With neither, the
// call fails with an error that starts with `noWayKind`, having typed nothing. Which way was
// taken is logged once per change.
// Thread: calls from several threads are typed one after another.
class WaylandKeyTyper : public KeyTyper
{
public:
    explicit WaylandKeyTyper(std::unique_ptr<KeyTyper> fallback);
    ~WaylandKeyTyper() override;

    Result<void> typeClusters(const QStringList &clusters) override;

    enum class Way { VirtualKeyboard, Xwayland, None };
    // The start of the error when no way reaches the focused window; the text is untouched
    // and the caller leaves it for the user to paste.
    static constexpr const char *noWayKind = "no_typing_way";
    // The way for what the session offers: the virtual keyboard (with wtype installed) first,
    // then `fallback` when an Xwayland window has the keyboard. Pure.
    static Way chooseWay(bool virtualKeyboard, bool wtype, bool fallback, bool x11WindowFocused);
    // The error for Way::None: what is missing. Pure.
    static QString noWayError(bool virtualKeyboard, bool wtype);

    // wtype's arguments that type `text` (one call; the text after "--" so a leading "-" is
    // typed, not read as an option). Pure.
    static QStringList typingArguments(const QString &text);

private:
    std::mutex m_mutex;
    std::unique_ptr<KeyTyper> m_fallback;
    std::optional<Way> m_lastWay; // which way typed last, for the log
};

} // namespace wl
