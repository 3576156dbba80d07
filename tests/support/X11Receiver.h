#pragma once

#include <QRect>
#include <QString>

#include <cstdint>

struct xcb_connection_t;
struct _XCBKeySymbols;

namespace wl::test {

// A small ordinary application window owned by another X client (its own connection), for
// tests that check where the keyboard goes: it is managed by the window manager, can be
// given the focus, and records the text typed into it.
class X11Receiver
{
public:
    explicit X11Receiver(const QRect &geometry = QRect(100, 100, 360, 240));
    ~X11Receiver();
    X11Receiver(const X11Receiver &) = delete;
    X11Receiver &operator=(const X11Receiver &) = delete;

    bool ok() const { return m_window != 0; }
    uint32_t id() const { return m_window; }

    // Asks the window manager to activate it and waits (bounded) until it has the focus.
    bool activate(int timeoutMs = 3000);
    // True when the X server's input focus is this window (or inside it).
    bool hasFocus() const;
    // Reads pending events; returns everything typed so far (printable keys, as text).
    QString typed();
    void clearTyped()
    {
        typed();
        m_typed.clear();
    }

    // The client's connection, for tests that need another client (e.g. to hold a grab).
    xcb_connection_t *connection() const { return m_conn; }
    uint32_t root() const { return m_root; }

private:
    void pump();

    xcb_connection_t *m_conn = nullptr;
    _XCBKeySymbols *m_syms = nullptr;
    uint32_t m_root = 0;
    uint32_t m_window = 0;
    QString m_typed;
};

} // namespace wl::test
