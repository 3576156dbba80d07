#include "platform/x11/X11ClipboardKeeper.h"

#include "platform/x11/X11SelectionServer.h"

#include <QtGlobal>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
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
    const pid_t child = fork();
    if (child < 0)
        return;
    if (child == 0) {
        if (fork() == 0)
            serveInChild(server.contents());
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const QDeadlineTimer deadline(2000);
    while (server.owns() && !deadline.hasExpired() && !x.broken()) {
        XcbEvent e = x.waitEvent(deadline, [](const xcb_generic_event_t *) { return true; });
        if (e)
            server.handleEvent(e.get());
    }
}

} // namespace

X11ClipboardKeeper::~X11ClipboardKeeper()
{
    finish();
    for (int fd : m_wake)
        if (fd >= 0)
            ::close(fd);
}

void X11ClipboardKeeper::finish()
{
    {
        std::lock_guard l(m_mutex);
        m_stop = true;
    }
    if (m_wake[1] >= 0) {
        const char b = 1;
        [[maybe_unused]] auto n = ::write(m_wake[1], &b, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
}

bool X11ClipboardKeeper::ensureThread()
{
    if (m_running)
        return true;
    if (m_thread.joinable())
        m_thread.join(); // an earlier thread that lost its connection
    if (m_wake[0] < 0 && ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    m_running = true;
    m_stop = false;
    m_thread = std::thread([this] { run(); });
    return true;
}

Result<void> X11ClipboardKeeper::restore(SavedSelection contents)
{
    std::unique_lock l(m_mutex);
    if (!ensureThread())
        return fail(QStringLiteral("cannot start the clipboard keeper"));
    m_pending = std::move(contents);
    m_outcome.reset();
    const char b = 1;
    [[maybe_unused]] auto n = ::write(m_wake[1], &b, 1);
    if (!m_cv.wait_for(l, std::chrono::seconds(3), [this] { return m_outcome.has_value(); }))
        return fail(QStringLiteral("the clipboard keeper did not answer"));
    Result<void> out = *m_outcome;
    m_outcome.reset();
    return out;
}

void X11ClipboardKeeper::run()
{
    auto opened = X11Connection::open();
    std::unique_ptr<X11Connection> x = opened ? std::move(*opened) : nullptr;
    std::optional<X11SelectionServer> server;
    if (x)
        server.emplace(*x, x->atom("CLIPBOARD"));

    for (;;) {
        std::optional<SavedSelection> job;
        bool stop = false;
        {
            std::lock_guard l(m_mutex);
            stop = m_stop;
            job = std::move(m_pending);
            m_pending.reset();
        }
        if (stop)
            break;
        if (job) {
            Result<void> outcome;
            if (!x || x->broken())
                outcome = fail(opened ? QStringLiteral("lost the X connection") : opened.error());
            else if (!job->hadOwner)
                server->clear();
            else if (!server->claim(std::move(*job)))
                outcome = fail(QStringLiteral("could not take the clipboard"));
            else if (!askManagerToSave(*x, *server) && !m_toldNoManager) {
                m_toldNoManager = true;
                qInfo("clipboard: no clipboard manager runs; Wordlark keeps the restored clipboard "
                      "and hands it to a helper process when it quits");
            }
            if (x)
                xcb_flush(x->c());
            std::lock_guard l(m_mutex);
            m_outcome = outcome;
            m_cv.notify_all();
        }
        if (!x || x->broken())
            break;
        while (xcb_generic_event_t *raw = xcb_poll_for_event(x->c())) {
            XcbEvent e(raw);
            server->handleEvent(e.get());
        }
        pollfd fds[2] = {{xcb_get_file_descriptor(x->c()), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        ::poll(fds, 2, 1000);
        if (fds[1].revents & POLLIN) {
            char buf[64];
            while (::read(m_wake[0], buf, sizeof buf) > 0) {}
        }
    }

    if (x && server && server->owns() && !x->broken() && !handToManager(*x, *server) && server->owns())
        handOff(*x, *server);
    std::lock_guard l(m_mutex);
    m_running = false;
    if (m_pending) {
        m_pending.reset();
        m_outcome = fail(QStringLiteral("lost the X connection"));
        m_cv.notify_all();
    }
}

} // namespace wl
