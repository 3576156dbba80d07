#pragma once

#include "platform/PointerBackend.h"

#include <memory>

namespace wl {

// Where the pick window goes in a Wayland session: a program learns the pointer's place only
// over its own (X11) windows, so the anchor is the middle of the window that has the keyboard
// as the compositor tells it (sway's IPC; KWin's scripting), else the X pointer (`x11`).
// Thread: any; with KWin, any but the UI thread (it waits on a local event loop).
class WaylandPointerBackend : public PointerBackend
{
public:
    enum class Compositor { Sway, KWin };
    WaylandPointerBackend(std::unique_ptr<PointerBackend> x11, Compositor compositor);
    QPoint pointerPosition() const override;

private:
    std::unique_ptr<PointerBackend> m_x11;
    Compositor m_compositor;
};

} // namespace wl
