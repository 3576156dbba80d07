#pragma once

#include "panels/Panel.h"

#include <mutex>
#include <optional>

namespace wl {

// The panel slots, one per window.
struct Store {
    std::optional<Panel> main;
    std::optional<Panel> pick;
};

// The one panel store of the process: a lock around a Store. The lock is held only to read
// or replace a slot — never across a native call: readers get their own strong reference
// and message the panel after the lock is released.
// Thread: any (the panel commands use it on the UI thread).
class State
{
public:
    enum class Slot { Main, Pick };

    // A new strong reference to the slot's panel, or nothing when the slot is empty.
    std::optional<Panel> read(Slot slot) const;
    // Puts `panel` into the slot; the reference that was there is released after unlocking.
    void replace(Slot slot, Panel panel);

private:
    mutable std::mutex m_lock;
    Store m_store;
};

} // namespace wl
