#include "platform/wayland/WaylandKeyTyper.h"

#include "platform/wayland/WaylandClient.h"
#include "platform/wayland/WaylandTools.h"

#include "platform/x11/X11Connection.h"

#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace wl {

namespace {

// Whose window has the keyboard, as Xwayland sees it. A native Wayland window with the
// keyboard is none of its windows: the compositor then sets the X focus to none.
enum class XFocus { None, Own, Other };

XFocus xFocus(X11Connection &x)
{
    XcbPtr<xcb_get_input_focus_reply_t> f(xcb_get_input_focus_reply(x.c(), xcb_get_input_focus(x.c()), nullptr));
    if (!f || f->focus == XCB_NONE || f->focus == XCB_INPUT_FOCUS_POINTER_ROOT || f->focus == x.root())
        return XFocus::None;
    const auto pid = x.readProperty(f->focus, x.atom("_NET_WM_PID"));
    if (pid && pid->data.size() >= 4
        && *reinterpret_cast<const quint32 *>(pid->data.constData()) == quint32(::getpid()))
        return XFocus::Own;
    return x.clientWindowOf(f->focus) == XCB_NONE ? XFocus::None : XFocus::Other;
}

// The panels hand the keyboard back as they hide, and the compositor gives it to the window
// that had it before a moment later: keys typed before that would go to the panel. Answers
// where the keyboard went (Own once `limit` passed); None without an X display.
XFocus focusAfterOwnWindows(std::chrono::milliseconds limit)
{
    auto x = X11Connection::open();
    if (!x)
        return XFocus::None;
    QDeadlineTimer deadline(limit);
    XFocus now = xFocus(**x);
    while (now == XFocus::Own && !deadline.hasExpired()) {
        QThread::msleep(5);
        now = xFocus(**x);
    }
    return now;
}

const char *wayText(WaylandKeyTyper::Way way)
{
    switch (way) {
    case WaylandKeyTyper::Way::VirtualKeyboard: return "type back: through the compositor's virtual keyboard (wtype)";
    case WaylandKeyTyper::Way::Xwayland:
        return "type back: the compositor offers no virtual keyboard; typing through Xwayland into the "
               "focused X11 window";
    case WaylandKeyTyper::Way::None: break;
    }
    return "type back: no way to type into the focused window (no virtual keyboard, and it is no "
           "Xwayland window); the text is left to be pasted by the user";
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

WaylandKeyTyper::Way WaylandKeyTyper::chooseWay(bool virtualKeyboard, bool wtype, bool fallback, bool x11WindowFocused)
{
    if (virtualKeyboard && wtype)
        return Way::VirtualKeyboard;
    if (fallback && x11WindowFocused)
        return Way::Xwayland;
    return Way::None;
}

QString WaylandKeyTyper::noWayError(bool virtualKeyboard, bool wtype)
{
    QString why;
    if (virtualKeyboard && !wtype)
        why = QStringLiteral("wtype is not installed (Debian package: wtype), and the focused window is no "
                             "Xwayland window");
    else
        why = QStringLiteral("this desktop offers no virtual keyboard, and the focused window is no Xwayland "
                             "window");
    return QLatin1String(noWayKind) + QStringLiteral(": ") + why;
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
    // Which window gets the keys is known once the panel has let go of the keyboard.
    const XFocus focus = focusAfterOwnWindows(std::chrono::milliseconds(1500));
    const Way way = chooseWay(virtualKeyboard, wtype, bool(m_fallback), focus == XFocus::Other);
    if (way != m_lastWay) {
        m_lastWay = way;
        std::fprintf(stderr, "%s\n", wayText(way));
    }
    switch (way) {
    case Way::VirtualKeyboard: {
        const QString text = clusters.join(QString());
        // About 5 ms per key event on a busy machine, and a floor for wtype's start.
        const auto timeout = std::chrono::milliseconds(5000 + 10 * text.size());
        return WaylandTool::run(QStringLiteral("wtype"), typingArguments(text), timeout);
    }
    case Way::Xwayland: return m_fallback->typeClusters(clusters);
    case Way::None: break;
    }
    return fail(noWayError(virtualKeyboard, wtype));
}

} // namespace wl
