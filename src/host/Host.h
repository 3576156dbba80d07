#pragma once

#include "core/ServiceError.h"
#include "host/CommandRegistry.h"
#include "host/CommandTable.h"
#include "host/EventBus.h"
#include "host/HostIdentity.h"

#include <QObject>

#include <functional>
#include <memory>

namespace wl {

class HttpRelay;
class KeyValueStore;
class LaunchAtLogin;
class KeyTyper;
class PasteBack;
class SelectionBackend;
class SelectionCapture;

// The host: owns the command registry and the services its commands reach.
// Thread: lives on the UI thread; every answer to invoke() arrives there.
class Host : public QObject
{
    Q_OBJECT
public:
    enum class Mode {
        Gui,      // the tray application with its two windows
        Headless, // wordlark-cli: no windows; window commands reject
    };

    Host(Mode mode, const HostIdentity &identity, QObject *parent = nullptr);
    ~Host() override;

    Mode mode() const { return m_mode; }
    CommandRegistry &commands() { return m_registry; }
    HostServices &services() { return m_services; }
    // The app-wide event channel to every window's front end.
    EventBus &bus() { return m_bus; }
    // The settings store (thread-safe) and launch at login, reached through each window's
    // channel on the worker pool.
    KeyValueStore &settingsStore() { return *m_settingsStore; }
    LaunchAtLogin &launchAtLogin() { return *m_launchAtLogin; }
    // The normal end of the event loop: saves every open settings store; each failure is one
    // line on standard error.
    void saveOpenStores();

    // Runs a host command on behalf of window `window`; `reply` runs once on this thread.
    void invoke(const QString &name, const QJsonObject &args, const QString &window, Reply reply)
    {
        m_registry.invoke(name, args, window, std::move(reply));
    }

    // The command `request` (same arguments, same relay) with its failure kept typed
    // (HttpRelay::sendTyped): the lookup client's road, so a view can tell a timeout from a
    // refused key. Arguments that the command would reject fail as Transport with the
    // command's text. `done` runs once, on the relay's I/O thread (or at once, here).
    void request(const QJsonObject &args, std::function<void(ServiceResult<QString>)> done);

private:
    Mode m_mode;
    CommandRegistry m_registry;
    HostServices m_services;
    std::unique_ptr<HttpRelay> m_relay;
    EventBus m_bus;
    std::unique_ptr<KeyValueStore> m_settingsStore;
    std::unique_ptr<LaunchAtLogin> m_launchAtLogin;
    std::unique_ptr<SelectionBackend> m_selectionBackend;
    std::unique_ptr<SelectionCapture> m_capture;
    std::unique_ptr<KeyTyper> m_keyTyper;
    std::unique_ptr<PasteBack> m_pasteBack;
};

} // namespace wl
