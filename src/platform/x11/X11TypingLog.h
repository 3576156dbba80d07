#pragma once

#include <xcb/xcb.h>

#include <optional>

namespace wl::x11 {

// Which X client the paste-back last typed into, and when (server time, after the last key):
// whatever that client had selected before is gone then (typing replaces a selection), even
// where it still owns PRIMARY with the old text.
// Thread: any; one record for the process.
struct TypedInto {
    uint32_t clientBase = 0; // the client's resource-ID base (a window ID without its mask bits)
    xcb_timestamp_t time = XCB_CURRENT_TIME;
};
void noteTypedInto(TypedInto typed);
std::optional<TypedInto> lastTypedInto();

} // namespace wl::x11
