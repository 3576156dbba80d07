// A small clipboard manager for the real-X11 tests: owns CLIPBOARD_MANAGER and, when a client
// asks it to SAVE_TARGETS, copies every format of the clipboard from that client and owns
// the clipboard itself with them, as desktop clipboard managers do. Prints "ready WINDOW" (the
// window it will own the clipboard with) once it owns CLIPBOARD_MANAGER and "saved N" (N formats) after each save; ends
// on end of input.
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11SelectionServer.h"
#include "platform/x11/X11SelectionTransfer.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

using namespace wl;

int main()
{
    auto opened = X11Connection::open();
    if (!opened)
        return 1;
    X11Connection &x = **opened;
    const xcb_atom_t manager = x.atom("CLIPBOARD_MANAGER");
    const xcb_atom_t saveTargets = x.atom("SAVE_TARGETS");
    const xcb_atom_t clipboard = x.atom("CLIPBOARD");
    const xcb_window_t own = x.createWindow();
    xcb_set_selection_owner(x.c(), own, manager, XCB_CURRENT_TIME);
    XcbPtr<xcb_get_selection_owner_reply_t> check(
        xcb_get_selection_owner_reply(x.c(), xcb_get_selection_owner(x.c(), manager), nullptr));
    if (!check || check->owner != own)
        return 2;
    X11SelectionServer kept(x, clipboard);
    std::printf("ready %u\n", unsigned(kept.window()));
    std::fflush(stdout);

    for (;;) {
        while (xcb_generic_event_t *raw = xcb_poll_for_event(x.c())) {
            XcbEvent e(raw);
            const auto *req = reinterpret_cast<const xcb_selection_request_event_t *>(e.get());
            if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST && req->selection == manager) {
                xcb_selection_notify_event_t n{};
                n.response_type = XCB_SELECTION_NOTIFY;
                n.requestor = req->requestor;
                n.selection = manager;
                n.target = req->target;
                n.time = req->time;
                n.property = XCB_NONE;
                if (req->target == saveTargets) {
                    X11SelectionTransfer transfer(x, x.createWindow());
                    Result<SavedSelection> saved = transfer.save(clipboard, QDeadlineTimer(3000));
                    if (saved && saved->hadOwner) {
                        const qsizetype formats = saved->formats.size();
                        if (kept.claim(std::move(*saved))) {
                            n.property = req->property;
                            std::printf("saved %d\n", int(formats));
                            std::fflush(stdout);
                        }
                    }
                }
                xcb_send_event(x.c(), 0, req->requestor, 0, reinterpret_cast<const char *>(&n));
                xcb_flush(x.c());
                continue;
            }
            kept.handleEvent(e.get());
        }
        if (x.broken())
            return 3;
        pollfd fds[2] = {{xcb_get_file_descriptor(x.c()), POLLIN, 0}, {0, POLLIN, 0}};
        ::poll(fds, 2, 1000);
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buf[256];
            if (::read(0, buf, sizeof buf) <= 0)
                return 0;
        }
    }
}
