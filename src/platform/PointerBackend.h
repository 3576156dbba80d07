#pragma once

#include <QPoint>

#include <memory>

namespace wl {

// Where the mouse pointer is.
// Thread: pointerPosition() may be called from any thread.
class PointerBackend
{
public:
    virtual ~PointerBackend() = default;

    // Pointer location in the shell's window coordinates: logical points, origin at the
    // top-left corner of the primary display, y growing downwards, truncated to integers.
    virtual QPoint pointerPosition() const = 0;
};

// The platform's pointer. Construct on the UI thread with the GUI application running.
std::unique_ptr<PointerBackend> createPointerBackend();

} // namespace wl
