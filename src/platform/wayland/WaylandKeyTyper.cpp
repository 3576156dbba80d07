#include "platform/wayland/WaylandKeyTyper.h"

#include "platform/wayland/WaylandClient.h"
#include "platform/wayland/WaylandTools.h"

#include <cstdio>

namespace wl {

WaylandKeyTyper::WaylandKeyTyper(std::unique_ptr<KeyTyper> fallback)
    : m_fallback(std::move(fallback))
{
}

WaylandKeyTyper::~WaylandKeyTyper() = default;

QStringList WaylandKeyTyper::typingArguments(const QString &text)
{
    return {QStringLiteral("--"), text};
}

Result<void> WaylandKeyTyper::typeClusters(const QStringList &clusters)
{
    if (clusters.isEmpty())
        return {};
    std::lock_guard lock(m_mutex);
    bool virtualKeyboard = false;
    if (auto client = WaylandClient::open())
        virtualKeyboard = (*client)->offers(QStringLiteral("zwp_virtual_keyboard_manager_v1"));
    const bool wtype = virtualKeyboard && WaylandTool::available(QStringLiteral("wtype"));
    const int way = wtype ? 0 : 1;
    if (way != m_lastWay) {
        m_lastWay = way;
        std::fprintf(stderr, "%s\n",
                     wtype ? "type back: through the compositor's virtual keyboard (wtype)"
                           : (virtualKeyboard ? "type back: wtype is not installed; typing through Xwayland, "
                                                "which reaches Xwayland windows only"
                                              : "type back: this compositor offers no virtual keyboard; typing "
                                                "through Xwayland, which reaches Xwayland windows only"));
    }
    if (!wtype) {
        if (!m_fallback)
            return fail(QStringLiteral("this desktop offers no way to type into other applications"));
        return m_fallback->typeClusters(clusters);
    }
    const QString text = clusters.join(QString());
    // About 5 ms per key event on a busy machine, and a floor for wtype's start.
    const auto timeout = std::chrono::milliseconds(5000 + 10 * text.size());
    return WaylandTool::run(QStringLiteral("wtype"), typingArguments(text), timeout);
}

} // namespace wl
