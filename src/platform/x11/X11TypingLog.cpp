/*
 * Stores the latest note under a mutex and hands out copies; before the first note the result is
 * empty.
 */
#include "platform/x11/X11TypingLog.h"

#include <mutex>

namespace wl::x11 {

namespace {
std::mutex g_mutex;
std::optional<TypedInto> g_last;
} // namespace

void noteTypedInto(TypedInto typed)
{
    std::lock_guard l(g_mutex);
    g_last = typed;
}

std::optional<TypedInto> lastTypedInto()
{
    std::lock_guard l(g_mutex);
    return g_last;
}

} // namespace wl::x11
