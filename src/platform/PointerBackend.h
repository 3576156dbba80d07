#pragma once

#include <QPoint>

#include <memory>
#include <optional>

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
    // Where the user is reading, for the pick window, in the same coordinates: the pointer
    // where the backend knows it, else a place that stands for it (the middle of the window
    // with the keyboard); nothing when it knows neither (the caller then chooses). Thread: any.
    virtual std::optional<QPoint> readingPlace() const { return pointerPosition(); }
};

// The platform's pointer. Construct on the UI thread with the GUI application running.
std::unique_ptr<PointerBackend> createPointerBackend();

} // namespace wl
