#pragma once

#include "core/Result.h"

#include <QDeadlineTimer>
#include <QStringList>

#include <functional>
#include <memory>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_data_control_manager_v1;

namespace wl {

// One client connection to the Wayland compositor named by $WAYLAND_DISPLAY, with the
// globals the backends use bound: the first seat, the data-control manager (selections of
// every application) and the foreign-toplevel manager (which application is active), each
// only when the compositor offers it.
// Thread: a connection belongs to the thread that opened it; open one per thread.
class WaylandClient
{
public:
    ~WaylandClient();
    WaylandClient(const WaylandClient &) = delete;
    WaylandClient &operator=(const WaylandClient &) = delete;

    // Connects and learns the compositor's globals. Fails when no compositor answers.
    static Result<std::unique_ptr<WaylandClient>> open();

    wl_display *display() const { return m_display; }
    wl_seat *seat() const { return m_seat; }
    zwlr_data_control_manager_v1 *dataControl() const { return m_dataControl; }
    // The data-control version bound: 2 and above deliver the primary selection.
    uint32_t dataControlVersion() const { return m_dataControlVersion; }
    // Whether the compositor offers a global of interface `name` (bound here or not).
    bool offers(const QString &name) const { return m_interfaces.contains(name); }
    QStringList interfaces() const { return m_interfaces; }

    // Sends what is queued and waits until the compositor has handled it and every event it
    // sent in answer is dispatched. False when the connection broke.
    bool roundtrip();
    // Dispatches events until `done()` holds (checked after each batch, and first of all) or
    // `deadline` passes. False at the deadline or when the connection broke.
    bool dispatchUntil(const std::function<bool()> &done, const QDeadlineTimer &deadline);

    // The app id of the active (keyboard-focused) toplevel window, through the foreign
    // toplevel list. Fails when the compositor keeps that list to itself or no window is active.
    Result<QString> activeAppId();

private:
    WaylandClient() = default;
    static void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version);
    static void globalRemove(void *data, wl_registry *registry, uint32_t name);

    wl_display *m_display = nullptr;
    wl_registry *m_registry = nullptr;
    wl_seat *m_seat = nullptr;
    zwlr_data_control_manager_v1 *m_dataControl = nullptr;
    uint32_t m_dataControlVersion = 0;
    uint32_t m_toplevelsName = 0; // the foreign-toplevel manager's global, bound on demand
    uint32_t m_toplevelsVersion = 0;
    QStringList m_interfaces;
};

} // namespace wl
