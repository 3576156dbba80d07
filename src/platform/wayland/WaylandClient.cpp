/*
 * Opens a connection to the Wayland compositor, binds the globals it needs while the registry
 * announces them, and offers two ways to run events: a full round trip, or dispatching until a
 * condition or a deadline. The listener callbacks run inside those calls and find their object
 * through the data pointer registered with them. The query for the active application builds on
 * both: it binds the toplevel manager for that one call, gathers the windows in a local list and
 * takes everything down again.
 */
#include "platform/wayland/WaylandClient.h"

#include "wlr-data-control-unstable-v1-client-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace wl {

// The proxies go before the display, since they belong to its connection. The null checks also
// cover an object that open() gave up on halfway.
WaylandClient::~WaylandClient()
{
    if (m_dataControl)
        zwlr_data_control_manager_v1_destroy(m_dataControl);
    if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_registry)
        wl_registry_destroy(m_registry);
    if (m_display)
        wl_display_disconnect(m_display);
}

Result<std::unique_ptr<WaylandClient>> WaylandClient::open()
{
    std::unique_ptr<WaylandClient> c(new WaylandClient);
    c->m_display = wl_display_connect(nullptr);
    if (!c->m_display)
        return fail(QStringLiteral("cannot connect to the Wayland compositor (WAYLAND_DISPLAY=%1)")
                        .arg(qEnvironmentVariable("WAYLAND_DISPLAY")));
    // Static because libwayland keeps the pointer to the listener and does not copy it.
    static const wl_registry_listener listener = {&WaylandClient::global, &WaylandClient::globalRemove};
    c->m_registry = wl_display_get_registry(c->m_display);
    wl_registry_add_listener(c->m_registry, &listener, c.get());
    // The compositor announces its globals before it answers the round trip, so seat, data control
    // and interface list are settled once this returns.
    if (!c->roundtrip())
        return fail(QStringLiteral("the Wayland compositor closed the connection"));
    return c;
}

// Runs once for each announced global. The first of each kind is used and later ones are only
// added to the interface list.
void WaylandClient::global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    auto *c = static_cast<WaylandClient *>(data);
    const QString iface = QString::fromLatin1(interface);
    c->m_interfaces.append(iface);
    if (iface == QLatin1String(wl_seat_interface.name) && !c->m_seat) {
        c->m_seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (iface == QLatin1String(zwlr_data_control_manager_v1_interface.name) && !c->m_dataControl) {
        // Binding above the offered version is a protocol error, and above 2 is more than this
        // code uses: an offer of 1 binds 1, an offer of 5 binds 2.
        c->m_dataControlVersion = std::min<uint32_t>(version, 2);
        c->m_dataControl = static_cast<zwlr_data_control_manager_v1 *>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, c->m_dataControlVersion));
    } else if (iface == QLatin1String(zwlr_foreign_toplevel_manager_v1_interface.name) && !c->m_toplevelsName) {
        // Only noted here, because binding the manager makes the compositor start sending window
        // events. Zero means that none was offered.
        c->m_toplevelsName = name;
        c->m_toplevelsVersion = std::min<uint32_t>(version, 3);
    }
}

void WaylandClient::globalRemove(void *, wl_registry *, uint32_t) {}

bool WaylandClient::roundtrip()
{
    return wl_display_roundtrip(m_display) >= 0;
}

bool WaylandClient::dispatchUntil(const std::function<bool()> &done, const QDeadlineTimer &deadline)
{
    for (;;) {
        // Runs events that are already queued first, so `done` can hold without any wait on the
        // socket.
        if (wl_display_dispatch_pending(m_display) < 0)
            return false;
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        // Preparing to read fails while events are still queued, so they are dispatched until it
        // succeeds. From then on each path must either read or cancel, or the read intent stays
        // registered on the display.
        while (wl_display_prepare_read(m_display) != 0) {
            if (wl_display_dispatch_pending(m_display) < 0)
                return false;
        }
        // EAGAIN means the socket's buffer is full. The unsent rest stays queued for the next
        // flush, so it is no reason to stop.
        if (wl_display_flush(m_display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(m_display);
            return false;
        }
        pollfd p{wl_display_get_fd(m_display), POLLIN, 0};
        // Sleeps at most a second at a time: with 5000 ms left it polls for 1000 and comes round
        // again, with 300 left it polls for 300.
        const int wait = int(std::clamp<qint64>(deadline.remainingTime(), 0, 1000));
        const int n = ::poll(&p, 1, wait);
        if (n > 0) {
            // This only moves events from the socket into the queue; their handlers run in the
            // dispatch at the top of the loop.
            if (wl_display_read_events(m_display) < 0)
                return false;
        } else {
            wl_display_cancel_read(m_display);
            // A timeout or a signal only starts another round, where the condition and the
            // deadline are checked again.
            if (n < 0 && errno != EINTR)
                return false;
        }
    }
}

namespace {

struct Toplevel {
    zwlr_foreign_toplevel_handle_v1 *handle = nullptr;
    QString appId;
    bool activated = false;
    bool closed = false;
};

struct ToplevelList {
    // Held by pointer because each item's address is its listener's data and must not move when
    // the vector grows.
    std::vector<std::unique_ptr<Toplevel>> items;
    bool finished = false;
};

// The handlers with empty bodies have to exist: libwayland aborts on an event whose listener slot
// is null.
void onTitle(void *, zwlr_foreign_toplevel_handle_v1 *, const char *) {}
void onAppId(void *data, zwlr_foreign_toplevel_handle_v1 *, const char *appId)
{
    static_cast<Toplevel *>(data)->appId = QString::fromUtf8(appId);
}
void onOutputEnter(void *, zwlr_foreign_toplevel_handle_v1 *, wl_output *) {}
void onOutputLeave(void *, zwlr_foreign_toplevel_handle_v1 *, wl_output *) {}
// Each event carries the complete set of states as an array of 32-bit values, so the flag is
// cleared first; a window that lost activation is simply sent without that value.
void onState(void *data, zwlr_foreign_toplevel_handle_v1 *, wl_array *state)
{
    auto *t = static_cast<Toplevel *>(data);
    t->activated = false;
    const auto *v = static_cast<const uint32_t *>(state->data);
    for (size_t i = 0; i < state->size / sizeof(uint32_t); ++i)
        if (v[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)
            t->activated = true;
}
void onDone(void *, zwlr_foreign_toplevel_handle_v1 *) {}
void onClosed(void *data, zwlr_foreign_toplevel_handle_v1 *)
{
    static_cast<Toplevel *>(data)->closed = true;
}
void onParent(void *, zwlr_foreign_toplevel_handle_v1 *, zwlr_foreign_toplevel_handle_v1 *) {}

const zwlr_foreign_toplevel_handle_v1_listener kHandleListener = {onTitle, onAppId, onOutputEnter, onOutputLeave,
                                                                  onState, onDone,  onClosed,      onParent};

void onToplevel(void *data, zwlr_foreign_toplevel_manager_v1 *, zwlr_foreign_toplevel_handle_v1 *handle)
{
    auto *list = static_cast<ToplevelList *>(data);
    // No list means activeAppId() has already returned and cleared the manager's data, so a window
    // announced late is released at once.
    if (!list) {
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
        return;
    }
    auto t = std::make_unique<Toplevel>();
    t->handle = handle;
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kHandleListener, t.get());
    list->items.push_back(std::move(t));
}
// While a query runs, this only sets the flag it waits for. After the query has given up waiting,
// nobody else owns the manager, so it is destroyed here.
void onFinished(void *data, zwlr_foreign_toplevel_manager_v1 *manager)
{
    if (data)
        static_cast<ToplevelList *>(data)->finished = true;
    else
        zwlr_foreign_toplevel_manager_v1_destroy(manager);
}
const zwlr_foreign_toplevel_manager_v1_listener kManagerListener = {onToplevel, onFinished};

} // namespace

Result<QString> WaylandClient::activeAppId()
{
    if (!m_toplevelsName)
        return fail(QStringLiteral("this compositor does not tell which window is active"));
    ToplevelList list;
    auto *manager = static_cast<zwlr_foreign_toplevel_manager_v1 *>(
        wl_registry_bind(m_registry, m_toplevelsName, &zwlr_foreign_toplevel_manager_v1_interface, m_toplevelsVersion));
    zwlr_foreign_toplevel_manager_v1_add_listener(manager, &kManagerListener, &list);
    // The first round trip announces the windows, the second delivers their details.
    const bool ok = roundtrip() && roundtrip();
    QString appId;
    bool found = false;
    for (const auto &t : list.items) {
        // The first activated window that has not closed wins, should several be marked active.
        if (t->activated && !t->closed && !found) {
            appId = t->appId;
            found = true;
        }
    }
    // The list ends with the compositor's "finished"; windows it announces until then are
    // let go of too, so no event names `list` once it is gone.
    zwlr_foreign_toplevel_manager_v1_stop(manager);
    // Waits half a second at most, and not at all when the connection has already failed.
    const bool finished = ok && dispatchUntil([&] { return list.finished; }, QDeadlineTimer(500));
    // The handles must go before `list` does, as their listeners point at its items.
    for (const auto &t : list.items)
        zwlr_foreign_toplevel_handle_v1_destroy(t->handle);
    if (finished)
        zwlr_foreign_toplevel_manager_v1_destroy(manager);
    else
        wl_proxy_set_user_data(reinterpret_cast<wl_proxy *>(manager), nullptr);
    // The outcome is judged only after the cleanup, so that failures release the handles too.
    if (!ok)
        return fail(QStringLiteral("the Wayland compositor closed the connection"));
    if (!found)
        return fail(QStringLiteral("no application window is active"));
    if (appId.isEmpty())
        return fail(QStringLiteral("the active window has no application id"));
    return appId;
}

} // namespace wl
