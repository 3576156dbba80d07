#pragma once

#include "platform/PointerBackend.h"

#include <memory>

namespace wl {

// Where the pick window goes in a sway session: a program learns the pointer's place only
// over its own (X11) windows, so when a native Wayland window has the keyboard the anchor is
// the middle of that window (sway's IPC), else the X pointer (`x11`). Thread: any.
class WaylandPointerBackend : public PointerBackend
{
public:
    explicit WaylandPointerBackend(std::unique_ptr<PointerBackend> x11);
    QPoint pointerPosition() const override;

private:
    std::unique_ptr<PointerBackend> m_x11;
};

} // namespace wl
