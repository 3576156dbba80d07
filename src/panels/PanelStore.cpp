#include "panels/PanelStore.h"

namespace wl {

std::optional<Panel> State::read(Slot slot) const
{
    std::lock_guard lock(m_lock);
    return slot == Slot::Main ? m_store.main : m_store.pick;
}

void State::replace(Slot slot, Panel panel)
{
    std::optional<Panel> old(std::move(panel));
    {
        std::lock_guard lock(m_lock);
        std::swap(old, slot == Slot::Main ? m_store.main : m_store.pick);
    }
    // `old` (the previous reference, if any) is released here, outside the lock.
}

} // namespace wl
