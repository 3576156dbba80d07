#include "assistant/FrontEnd.h"

#include "assistant/HostChannel.h"

namespace wl {

FrontEnd::FrontEnd(HostChannel &host, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_setting(std::make_unique<SettingStore>(host))
    , m_lookup(std::make_unique<LookupClient>(host, *m_setting))
    , m_global(std::make_unique<GlobalStore>(host, *m_setting))
{
}

FrontEnd::~FrontEnd() = default;

QString FrontEnd::label() const
{
    return m_host.windowLabel();
}

} // namespace wl
