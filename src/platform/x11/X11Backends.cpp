#include "platform/SystemBackends.h"
#include "platform/x11/X11KeyTyper.h"
#include "platform/x11/X11SelectionBackend.h"

namespace wl {

std::unique_ptr<SelectionBackend> createSelectionBackend()
{
    return std::make_unique<X11SelectionBackend>();
}

std::unique_ptr<KeyTyper> createKeyTyper()
{
    return std::make_unique<X11KeyTyper>();
}

} // namespace wl
