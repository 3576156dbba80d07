#include "host/Host.h"

#include "bridge/HttpRelay.h"

#include <cstdlib>

namespace wl {

Host::Host(Mode mode, QObject *parent)
    : QObject(parent)
    , m_mode(mode)
    , m_relay(std::make_unique<HttpRelay>())
{
    m_services.relay = m_relay.get();
    m_services.hasWindows = (mode == Mode::Gui);
    // app_exit and the tray's exit item: end now with status 0, no exit event, no save.
    m_services.exitNow = [] { std::_Exit(0); };
    installCommandTable(m_registry, m_services);
}

Host::~Host() = default;

} // namespace wl
