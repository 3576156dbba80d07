#include "assistant/FrontEnd.h"

#include "assistant/HostChannel.h"

namespace wl {

FrontEnd::FrontEnd(HostChannel &host, LookupService *builtIn, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_setting(std::make_unique<SettingStore>(host))
    , m_lookup(std::make_unique<LookupClient>(host, *m_setting, builtIn))
    , m_global(std::make_unique<GlobalStore>(host, *m_setting))
    , m_translate(std::make_unique<TranslateStore>(host, *m_lookup, *m_global, *m_setting))
    , m_pick(std::make_unique<PickStore>(host, *m_lookup, *m_global, *m_setting))
{
    // Global shortcuts are registered in the launcher window's front end only.
    if (host.windowLabel() == QLatin1String("main"))
        if (ShortcutFacility *facility = host.globalShortcuts())
            m_shortcuts = std::make_unique<SettingShortcuts>(*m_setting, *facility);
}

FrontEnd::~FrontEnd() = default;

QString FrontEnd::label() const
{
    return m_host.windowLabel();
}

} // namespace wl
