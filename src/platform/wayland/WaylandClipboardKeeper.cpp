#include "platform/wayland/WaylandClipboardKeeper.h"

#include "platform/wayland/WaylandClient.h"

#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace wl {

// Offers saved contents as the clipboard on one connection and answers every request for
// them until another application takes the clipboard.
class ClipboardServer
{
public:
    static Result<std::unique_ptr<ClipboardServer>> open()
    {
        auto client = WaylandClient::open();
        if (!client)
            return fail(client.error());
        auto dc = WaylandDataControl::create(**client);
        if (!dc)
            return fail(dc.error());
        std::unique_ptr<ClipboardServer> s(new ClipboardServer);
        s->m_client = std::move(*client);
        s->m_dc = std::move(*dc);
        return s;
    }

    ~ClipboardServer()
    {
        dropSource();
        m_dc.reset();
    }

    bool holding() const { return m_source != nullptr; }
    // Whether the contents are still the clipboard once the compositor has told everything.
    bool stillHolding() { return m_client->roundtrip() && holding(); }
    int fd() const { return wl_display_get_fd(m_client->display()); }

    Result<void> offer(WaylandSavedClipboard contents)
    {
        dropSource();
        m_contents = std::move(contents);
        if (!m_contents.hadOwner || m_contents.formats.isEmpty()) {
            zwlr_data_control_device_v1_set_selection(m_dc->device(), nullptr);
        } else {
            static const zwlr_data_control_source_v1_listener listener = {&ClipboardServer::send,
                                                                          &ClipboardServer::cancelled};
            m_source = zwlr_data_control_manager_v1_create_data_source(m_client->dataControl());
            zwlr_data_control_source_v1_add_listener(m_source, &listener, this);
            for (const WaylandFormat &f : m_contents.formats)
                zwlr_data_control_source_v1_offer(m_source, f.mimeType.toUtf8().constData());
            zwlr_data_control_device_v1_set_selection(m_dc->device(), m_source);
        }
        if (!m_client->roundtrip())
            return fail(QStringLiteral("the Wayland compositor closed the connection"));
        return {};
    }

    // Handles what the compositor sent; false when the connection broke.
    bool dispatch()
    {
        wl_display *d = m_client->display();
        if (wl_display_prepare_read(d) == 0) {
            pollfd p{fd(), POLLIN, 0};
            if (::poll(&p, 1, 0) > 0) {
                if (wl_display_read_events(d) < 0)
                    return false;
            } else {
                wl_display_cancel_read(d);
            }
        }
        if (wl_display_dispatch_pending(d) < 0)
            return false;
        wl_display_flush(d);
        return true;
    }

private:
    ClipboardServer() = default;

    void dropSource()
    {
        if (m_source) {
            zwlr_data_control_source_v1_destroy(m_source);
            m_source = nullptr;
        }
    }

    static void send(void *data, zwlr_data_control_source_v1 *, const char *mime, int32_t fd)
    {
        auto *self = static_cast<ClipboardServer *>(data);
        const QString type = QString::fromUtf8(mime);
        for (const WaylandFormat &f : self->m_contents.formats) {
            if (f.mimeType != type)
                continue;
            // The reader's end may be non-blocking: wait for room rather than drop bytes; a
            // reader that takes nothing for a few seconds is given up on.
            const int flags = ::fcntl(fd, F_GETFL);
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
            qsizetype done = 0;
            while (done < f.data.size()) {
                pollfd p{fd, POLLOUT, 0};
                if (::poll(&p, 1, 3000) <= 0)
                    break;
                const ssize_t n = ::write(fd, f.data.constData() + done, size_t(f.data.size() - done));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                done += n;
            }
            break;
        }
        ::close(fd);
    }

    static void cancelled(void *data, zwlr_data_control_source_v1 *source)
    {
        auto *self = static_cast<ClipboardServer *>(data);
        if (self->m_source == source) {
            zwlr_data_control_source_v1_destroy(source);
            self->m_source = nullptr;
        }
    }

    std::unique_ptr<WaylandClient> m_client;
    std::unique_ptr<WaylandDataControl> m_dc;
    zwlr_data_control_source_v1 *m_source = nullptr;
    WaylandSavedClipboard m_contents;
};

namespace {

// Runs in a freshly forked child: takes the clipboard on a brand-new connection and serves it
// until another application takes it. A byte on `taken` says the clipboard is its own.
[[noreturn]] void serveInChild(WaylandSavedClipboard contents, int taken)
{
    auto server = ClipboardServer::open();
    if (!server || !(*server)->offer(std::move(contents)))
        _exit(1);
    (void)::write(taken, "x", 1);
    ::close(taken);
    while ((*server)->holding()) {
        pollfd p{(*server)->fd(), POLLIN, 0};
        if (::poll(&p, 1, -1) < 0 && errno != EINTR)
            break;
        if (!(*server)->dispatch())
            break;
    }
    _exit(0);
}

// Hands `contents` to a grandchild nobody has to reap, which serves them on, and returns once
// it holds the clipboard (or could not take it, or took too long). The caller's own offer
// stays up until then: the clipboard is never empty in between, and whatever is copied after
// the hand-over is not overwritten by a late one.
void handOverToChild(WaylandSavedClipboard contents)
{
    int taken[2];
    if (::pipe(taken) != 0)
        return;
    const bool detached = runDetached([&] {
        ::close(taken[0]);
        serveInChild(std::move(contents), taken[1]);
    });
    ::close(taken[1]);
    if (detached) {
        pollfd p{taken[0], POLLIN, 0};
        while (::poll(&p, 1, 3000) < 0 && errno == EINTR) {}
    }
    ::close(taken[0]);
}

} // namespace

// restore() waits as long as the keeper's thread takes: it answers once the compositor has
// taken the offer.
WaylandClipboardKeeper::WaylandClipboardKeeper()
    : ClipboardKeeper(std::nullopt, QStringLiteral("the clipboard keeper stopped"))
{
}

// The keeper's thread hands what it still holds over before it ends.
WaylandClipboardKeeper::~WaylandClipboardKeeper()
{
    stop();
}

Result<void> WaylandClipboardKeeper::offer(WaylandSavedClipboard contents)
{
    if (!m_server) {
        auto opened = ClipboardServer::open();
        if (!opened) {
            m_held.reset();
            return fail(opened.error());
        }
        m_server = std::move(*opened);
    }
    WaylandSavedClipboard copy = contents;
    Result<void> outcome = m_server->offer(std::move(contents));
    m_held = m_server->holding() ? std::optional(std::move(copy)) : std::nullopt;
    return outcome;
}

bool WaylandClipboardKeeper::idle()
{
    if (sleep(m_server ? m_server->fd() : -1, -1) < 0)
        return false;
    if (m_server && !m_server->dispatch())
        m_server.reset();
    if (!m_server || !m_server->holding())
        m_held.reset();
    return true;
}

void WaylandClipboardKeeper::end()
{
    if (m_server && m_held && m_server->stillHolding())
        handOverToChild(std::move(*m_held));
    m_held.reset();
    m_server.reset();
}

} // namespace wl
