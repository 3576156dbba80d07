#include "platform/wayland/WaylandKeyTyper.h"

#include "platform/wayland/WaylandClient.h"
#include "platform/wayland/WaylandTools.h"

#include "platform/x11/X11Connection.h"

#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace wl {

namespace {

// Whether one of this process's windows (on Xwayland) has the keyboard: the panels hand it
// back as they hide, and the compositor gives it to the window that had it before a moment
// later. Keys typed before that would go to the panel.
bool ownWindowHasFocus(X11Connection &x)
{
    XcbPtr<xcb_get_input_focus_reply_t> f(xcb_get_input_focus_reply(x.c(), xcb_get_input_focus(x.c()), nullptr));
    if (!f || f->focus == XCB_NONE || f->focus == XCB_INPUT_FOCUS_POINTER_ROOT || f->focus == x.root())
        return false;
    const auto pid = x.readProperty(f->focus, x.atom("_NET_WM_PID"));
    return pid && pid->data.size() >= 4
        && *reinterpret_cast<const quint32 *>(pid->data.constData()) == quint32(::getpid());
}

void waitUntilFocusLeavesOwnWindows(std::chrono::milliseconds limit)
{
    auto x = X11Connection::open();
    if (!x)
        return;
    QDeadlineTimer deadline(limit);
    while (ownWindowHasFocus(**x) && !deadline.hasExpired())
        QThread::msleep(5);
}

} // namespace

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
    waitUntilFocusLeavesOwnWindows(std::chrono::milliseconds(1500));
    const QString text = clusters.join(QString());
    // About 5 ms per key event on a busy machine, and a floor for wtype's start.
    const auto timeout = std::chrono::milliseconds(5000 + 10 * text.size());
    return WaylandTool::run(QStringLiteral("wtype"), typingArguments(text), timeout);
}

} // namespace wl
