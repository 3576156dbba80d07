#pragma once

#include "host/CommandRegistry.h"
#include "host/CommandTable.h"

#include <QObject>

#include <functional>
#include <memory>

namespace wl {

class HttpRelay;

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

    explicit Host(Mode mode, QObject *parent = nullptr);
    ~Host() override;

    Mode mode() const { return m_mode; }
    CommandRegistry &commands() { return m_registry; }
    HostServices &services() { return m_services; }

    // Runs a host command on behalf of window `window`; `reply` runs once on this thread.
    void invoke(const QString &name, const QJsonObject &args, const QString &window, Reply reply)
    {
        m_registry.invoke(name, args, window, std::move(reply));
    }

private:
    Mode m_mode;
    CommandRegistry m_registry;
    HostServices m_services;
    std::unique_ptr<HttpRelay> m_relay;
};

} // namespace wl
