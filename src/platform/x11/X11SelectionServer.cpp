/*
 * Offers a saved copy of a selection's contents to other X clients. claim() takes ownership and
 * stores the contents; from then on the connection's events have to pass through handleEvent(),
 * which answers requests, drops the contents when another client takes over and continues chunked
 * transfers. A format larger than chunkBytes() is only announced by answer(), and sendChunk() then
 * writes a piece each time the requestor deletes the property. A running transfer holds its own
 * data, so it can go on after ownership is lost, but not after clear().
 */
#include "platform/x11/X11SelectionServer.h"

#include <algorithm>
#include <cstring>

namespace wl {

X11SelectionServer::X11SelectionServer(X11Connection &x, xcb_atom_t selection)
    : m_x(x)
    , m_selection(selection)
    , m_window(x.createWindow(XCB_EVENT_MASK_PROPERTY_CHANGE))
{
}

bool X11SelectionServer::claim(SavedSelection contents)
{
    xcb_connection_t *c = m_x.c();
    // Kept because answer() turns down requests stamped earlier than this and hands it out as the
    // TIMESTAMP target.
    m_time = m_x.serverTime(m_window);
    xcb_set_selection_owner(c, m_window, m_selection, m_time);
    // SetSelectionOwner has no reply, and the server ignores it when its time is out of date, so
    // only asking for the owner shows whether the claim took.
    XcbPtr<xcb_get_selection_owner_reply_t> r(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_selection), nullptr));
    m_owns = r && r->owner == m_window;
    // A failed claim also drops what an earlier one stored: contents are held only while m_owns is
    // set.
    m_contents = m_owns ? std::move(contents) : SavedSelection{};
    return m_owns;
}

void X11SelectionServer::clear()
{
    xcb_set_selection_owner(m_x.c(), XCB_NONE, m_selection, XCB_CURRENT_TIME);
    m_x.sync();
    m_owns = false;
    m_contents = {};
    m_transfers.clear();
}

qsizetype X11SelectionServer::chunkBytes() const
{
    // The server gives its limit in units of four bytes, and 1024 bytes are set aside for the rest
    // of the request. A limit of 65535 units gives 262140 - 1024 = 261116 bytes; larger limits
    // stop at 262144.
    const qsizetype maxRequest = qsizetype(xcb_get_maximum_request_length(m_x.c())) * 4;
    return std::clamp<qsizetype>(maxRequest - 1024, 4096, 256 * 1024);
}

void X11SelectionServer::handleEvent(const xcb_generic_event_t *event)
{
    switch (event->response_type & 0x7f) {
    case XCB_SELECTION_REQUEST: {
        auto *req = reinterpret_cast<const xcb_selection_request_event_t *>(event);
        if (req->owner == m_window && req->selection == m_selection)
            answer(req);
        break;
    }
    case XCB_SELECTION_CLEAR: {
        auto *clr = reinterpret_cast<const xcb_selection_clear_event_t *>(event);
        if (clr->owner == m_window && clr->selection == m_selection) {
            m_owns = false;
            m_contents = {};
        }
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        auto *p = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        // sendChunk()'s own writes raise notifications for the same property; only a deletion says
        // that the requestor has taken the last piece.
        if (p->state != XCB_PROPERTY_DELETE)
            break;
        for (qsizetype i = 0; i < m_transfers.size(); ++i) {
            Transfer &t = m_transfers[i];
            if (t.requestor == p->window && t.property == p->atom) {
                sendChunk(t);
                // removeAt() ends the life of t and shifts the list, so the loop must stop here.
                if (t.sent < 0)
                    m_transfers.removeAt(i);
                break;
            }
        }
        break;
    }
    default: break;
    }
    // Requestors that vanished mid-transfer never delete their property: forget them.
    m_transfers.removeIf([](const Transfer &t) { return t.expires.hasExpired(); });
    // xcb buffers requests: without the flush a reply could stay here while the requestor waits
    // for it.
    xcb_flush(m_x.c());
}

void X11SelectionServer::answer(const xcb_selection_request_event_t *req)
{
    xcb_connection_t *c = m_x.c();
    // Obsolete requestors name no property: the target's name is the property then.
    const xcb_atom_t property = req->property != XCB_NONE ? req->property : req->target;
    bool ok = false;
    // A request stamped before ownership began is refused: with m_time 5000, one at 4990 fails,
    // while one at 5000 or with CurrentTime passes.
    const bool current = m_owns && (req->time == XCB_CURRENT_TIME || m_time == XCB_CURRENT_TIME || req->time >= m_time);
    if (current) {
        if (req->target == m_x.atom("TARGETS")) {
            QList<xcb_atom_t> targets{m_x.atom("TARGETS"), m_x.atom("TIMESTAMP")};
            for (const SelectionFormat &f : std::as_const(m_contents.formats))
                targets << f.target;
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, XCB_ATOM_ATOM, 32,
                                uint32_t(targets.size()), targets.constData());
            ok = true;
        } else if (req->target == m_x.atom("TIMESTAMP")) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, XCB_ATOM_INTEGER, 32, 1, &m_time);
            ok = true;
        } else {
            for (const SelectionFormat &f : std::as_const(m_contents.formats)) {
                if (f.target != req->target)
                    continue;
                if (f.data.size() > chunkBytes()) {
                    // Large contents go in chunks: announce the size, then wait for deletes.
                    const uint32_t values[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
                    // Selected before the INCR property is written, so that the requestor's first
                    // deletion cannot be missed.
                    xcb_change_window_attributes(c, req->requestor, XCB_CW_EVENT_MASK, values);
                    const uint32_t size = uint32_t(f.data.size());
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, m_x.atom("INCR"), 32, 1,
                                        &size);
                    m_transfers.append({req->requestor, property, f.type, f.format, f.data, 0, QDeadlineTimer(10000)});
                } else {
                    // The request counts elements, not bytes: 12 bytes in format 32 are 3
                    // elements. max() keeps a format of 0 from dividing by zero.
                    const int unit = std::max(1, f.format / 8);
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, f.type, f.format,
                                        uint32_t(f.data.size() / unit), f.data.constData());
                }
                ok = true;
                break;
            }
        }
    }
    xcb_selection_notify_event_t n;
    std::memset(&n, 0, sizeof n);
    n.response_type = XCB_SELECTION_NOTIFY;
    n.time = req->time;
    n.requestor = req->requestor;
    n.selection = req->selection;
    n.target = req->target;
    // Sent after the property is written, since the requestor reads it on this event; None reports
    // a refusal.
    n.property = ok ? property : XCB_NONE;
    xcb_send_event(c, 0, req->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&n));
}

void X11SelectionServer::sendChunk(Transfer &t)
{
    // sent == data.size() means the closing empty chunk is due; -1 marks a finished transfer.
    const int unit = std::max(1, t.format / 8);
    // Rounded down to whole elements so that no value is split. With chunks of 262144 bytes,
    // 600000 bytes in format 32 go out as 262144, 262144, 75712 and a closing 0.
    const qsizetype n = std::min(chunkBytes() / unit * unit, t.data.size() - t.sent);
    xcb_change_property(m_x.c(), XCB_PROP_MODE_REPLACE, t.requestor, t.property, t.type, t.format, uint32_t(n / unit),
                        t.data.constData() + t.sent);
    // Each deletion buys another ten seconds, so a long transfer lasts as long as the requestor
    // keeps reading.
    t.expires = QDeadlineTimer(10000);
    if (n == 0)
        t.sent = -1;
    else
        t.sent += n;
}

} // namespace wl
