#pragma once

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11SelectionTransfer.h"

#include <QDeadlineTimer>
#include <QList>

namespace wl {

// Owns one selection on a connection and answers other clients' requests for it with saved
// contents (ICCCM owner side: TARGETS, TIMESTAMP, every saved format, INCR for large ones).
// Thread: lives on the thread that runs the connection's event loop; feed it every event.
class X11SelectionServer
{
public:
    X11SelectionServer(X11Connection &x, xcb_atom_t selection);

    // Becomes the owner, offering `contents`. False when the X server gave the selection to
    // someone else.
    bool claim(SavedSelection contents);
    // Makes the selection ownerless (what a clipboard that had no owner goes back to).
    void clear();

    // Answers requests, follows INCR transfers, notices when another client takes over.
    void handleEvent(const xcb_generic_event_t *event);

    bool owns() const { return m_owns; }
    xcb_window_t window() const { return m_window; }
    const SavedSelection &contents() const { return m_contents; }

private:
    struct Transfer {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        uint8_t format;
        QByteArray data;
        qsizetype sent = 0;
        QDeadlineTimer expires;
    };

    void answer(const xcb_selection_request_event_t *req);
    void sendChunk(Transfer &t);
    qsizetype chunkBytes() const;

    X11Connection &m_x;
    xcb_atom_t m_selection;
    xcb_window_t m_window;
    xcb_timestamp_t m_time = XCB_CURRENT_TIME;
    bool m_owns = false;
    SavedSelection m_contents;
    QList<Transfer> m_transfers;
};

} // namespace wl
