#include "platform/x11/X11ClipboardKeeper.h"

#include <QtGlobal>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace wl {

namespace {

// Runs in a freshly forked child: only async-safe-enough work on a brand-new connection,
// then _exit. Serves `contents` until another client owns the clipboard.
[[noreturn]] void serveInChild(const SavedSelection &contents)
{
    setsid();
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd)
        dup2(null, fd);
    const long maxFd = sysconf(_SC_OPEN_MAX);
    for (long fd = 3; fd < (maxFd > 0 ? maxFd : 1024); ++fd)
        ::close(int(fd));
    signal(SIGPIPE, SIG_IGN);
    signal(SIGHUP, SIG_IGN);

    auto opened = X11Connection::open();
    if (!opened)
        _exit(0);
    X11Connection &x = **opened;
    X11SelectionServer server(x, x.atom("CLIPBOARD"));
    if (!server.claim(contents))
        _exit(0);
    while (server.owns() && !x.broken()) {
        XcbEvent e =
            x.waitEvent(QDeadlineTimer(QDeadlineTimer::Forever), [](const xcb_generic_event_t *) { return true; });
        if (e)
            server.handleEvent(e.get());
    }
    _exit(0);
}

// The running clipboard manager's window (the CLIPBOARD_MANAGER owner), or none.
xcb_window_t clipboardManager(X11Connection &x)
{
    XcbPtr<xcb_get_selection_owner_reply_t> r(
        xcb_get_selection_owner_reply(x.c(), xcb_get_selection_owner(x.c(), x.atom("CLIPBOARD_MANAGER")), nullptr));
    return r ? r->owner : XCB_NONE;
}

// Asks the clipboard manager to take a copy of the clipboard we own (it reads every format
// from us and then owns the clipboard itself). Its answer comes as a SelectionNotify on the
// server's window. False when no manager runs.
bool askManagerToSave(X11Connection &x, X11SelectionServer &server)
{
    if (clipboardManager(x) == XCB_NONE)
        return false;
    xcb_convert_selection(x.c(), server.window(), x.atom("CLIPBOARD_MANAGER"), x.atom("SAVE_TARGETS"),
                          x.atom("WORDLARK_SAVE_TARGETS"), XCB_CURRENT_TIME);
    xcb_flush(x.c());
    return true;
}

bool isManagerAnswer(X11Connection &x, const xcb_generic_event_t *e)
{
    if ((e->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
        return false;
    const auto *n = reinterpret_cast<const xcb_selection_notify_event_t *>(e);
    return n->selection == x.atom("CLIPBOARD_MANAGER") && n->target == x.atom("SAVE_TARGETS");
}

// Hands the contents to the clipboard manager and waits, bounded, for its answer while
// serving its requests. True once it has them (it said so, or it took the clipboard).
bool handToManager(X11Connection &x, X11SelectionServer &server)
{
    if (!askManagerToSave(x, server))
        return false;
    const QDeadlineTimer deadline(3000);
    while (!deadline.hasExpired() && !x.broken()) {
        XcbEvent e = x.waitEvent(deadline, [](const xcb_generic_event_t *) { return true; });
        if (!e)
            break;
        if (isManagerAnswer(x, e.get()))
            return reinterpret_cast<const xcb_selection_notify_event_t *>(e.get())->property != XCB_NONE;
        server.handleEvent(e.get());
        if (!server.owns())
            return true;
    }
    return false;
}

// Hands `contents` to a detached grandchild (so nobody has to reap it) and waits, bounded,
// until it owns the clipboard, which shows here as losing it.
void handOff(X11Connection &x, X11SelectionServer &server)
{
    if (!runDetached([&] { serveInChild(server.contents()); }))
        return;
    const QDeadlineTimer deadline(2000);
    while (server.owns() && !deadline.hasExpired() && !x.broken()) {
        XcbEvent e = x.waitEvent(deadline, [](const xcb_generic_event_t *) { return true; });
        if (e)
            server.handleEvent(e.get());
    }
}

} // namespace

X11ClipboardKeeper::X11ClipboardKeeper()
    : ClipboardKeeper(std::chrono::seconds(3), QStringLiteral("lost the X connection"))
{
}

X11ClipboardKeeper::~X11ClipboardKeeper()
{
    stop();
}

void X11ClipboardKeeper::begin()
{
    m_opened = X11Connection::open();
    m_x = m_opened ? m_opened->get() : nullptr;
    if (m_x)
        m_server.emplace(*m_x, m_x->atom("CLIPBOARD"));
}

Result<void> X11ClipboardKeeper::offer(SavedSelection contents)
{
    Result<void> outcome;
    if (!m_x || m_x->broken())
        outcome = fail(m_opened ? QStringLiteral("lost the X connection") : m_opened.error());
    else if (!contents.hadOwner)
        m_server->clear();
    else if (!m_server->claim(std::move(contents)))
        outcome = fail(QStringLiteral("could not take the clipboard"));
    else if (!askManagerToSave(*m_x, *m_server) && !m_toldNoManager) {
        m_toldNoManager = true;
        qInfo("clipboard: no clipboard manager runs; Wordlark keeps the restored clipboard "
              "and hands it to a helper process when it quits");
    }
    if (m_x)
        xcb_flush(m_x->c());
    return outcome;
}

bool X11ClipboardKeeper::idle()
{
    if (!m_x || m_x->broken())
        return false;
    while (xcb_generic_event_t *raw = xcb_poll_for_event(m_x->c())) {
        XcbEvent e(raw);
        m_server->handleEvent(e.get());
    }
    sleep(xcb_get_file_descriptor(m_x->c()), 1000);
    return true;
}

void X11ClipboardKeeper::end()
{
    if (m_x && m_server && m_server->owns() && !m_x->broken() && !handToManager(*m_x, *m_server) && m_server->owns())
        handOff(*m_x, *m_server);
    m_server.reset();
    m_x = nullptr;
    m_opened = nullptr;
}

} // namespace wl
