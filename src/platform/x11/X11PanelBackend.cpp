#include "platform/x11/X11PanelBackend.h"

#include "platform/DesktopSession.h"
#include "platform/wayland/SwayIpc.h"
#include "platform/wayland/WaylandPanelBackend.h"
#include "platform/x11/X11QtConnection.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <unistd.h>

namespace wl {

namespace {

constexpr int kFloatingLevel = 3;
constexpr unsigned long kTitledStyle = 1;          // has a title bar and frame
constexpr unsigned long kNonactivatingStyle = 128; // showing it never activates the app
constexpr unsigned long kCanJoinAllSpaces = 1;
constexpr unsigned long kMoveToActiveSpace = 2;
constexpr unsigned long kTransient = 8;
constexpr quint32 kAllDesktops = 0xFFFFFFFF;
constexpr int kFocusWaitMs = 500;
// How long a move sway accepted may take to reach the X window before it is asked for again
// (through a point beside the place: see keepPlaceOnSway).
constexpr int kSwayMoveArrivesMs = 30;

// Polls `done` with X round trips until it holds or `ms` pass.
template <class F>
bool waitUntil(int ms, F done)
{
    QDeadlineTimer deadline(ms);
    while (true) {
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::usleep(1000);
    }
}

void sendActiveWindowRequest(xcb_window_t window)
{
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = x11::atom("_NET_ACTIVE_WINDOW");
    ev.data.data32[0] = 2; // source: pager — an explicit user request, not focus stealing
    ev.data.data32[1] = XCB_CURRENT_TIME;
    ev.data.data32[2] = XCB_WINDOW_NONE;
    xcb_send_event(x11::connection(), 0, x11::rootWindow(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&ev));
    xcb_flush(x11::connection());
}

// SetInputFocus that swallows its error (the window may have gone meanwhile).
void setInputFocus(xcb_window_t window)
{
    xcb_connection_t *c = x11::connection();
    if (xcb_generic_error_t *e =
            xcb_request_check(c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME)))
        free(e);
}

bool focusInside(xcb_window_t window)
{
    const xcb_window_t f = x11::inputFocus();
    return f != XCB_WINDOW_NONE && f != XCB_INPUT_FOCUS_POINTER_ROOT && x11::isInside(f, window);
}

void appendNetWmStates(xcb_window_t window, std::initializer_list<const char *> names)
{
    xcb_connection_t *c = x11::connection();
    for (const char *name : names) {
        const xcb_atom_t a = x11::atom(name);
        xcb_change_property(c, XCB_PROP_MODE_APPEND, window, x11::atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &a);
    }
}

} // namespace

// One converted window.
class X11Panel : public NativePanel
{
public:
    X11Panel(X11PanelBackend &backend, QWindow *window)
        : m_backend(backend)
        , m_window(window)
    {
        if (m_backend.onSway()) {
            m_sway = new QTimer(m_window);
            QObject::connect(m_sway, &QTimer::timeout, m_window, [this] { keepPlaceOnSway(); });
            // Each place the window is reported at is looked at as it comes, not only on the next
            // tick: a move of ours and sway centring the window right after it can both come
            // between two ticks, and the move would be missed (the window put back at its
            // place from before). A place reported while the window is being shown is ours:
            // sway has not mapped it yet.
            const auto reported = [this] {
                if (!m_sway->isActive() || m_window->position() == m_seen)
                    return;
                if (m_window->isVisible()) {
                    keepPlaceOnSway();
                    return;
                }
                m_target = m_seen = m_window->position();
                m_moveDue = true;
            };
            QObject::connect(m_window, &QWindow::xChanged, m_window, reported);
            QObject::connect(m_window, &QWindow::yChanged, m_window, reported);
        }
    }

    QWindow *window() const { return m_window; }
    int level() const { return m_level; }
    xcb_window_t id() const
    {
        return m_window->handle() ? xcb_window_t(m_window->winId()) : xcb_window_t(XCB_WINDOW_NONE);
    }
    // On Xwayland the compositor, not the X focus, decides which window gets the keys, and it
    // gives them to a window it manages: there every panel is managed (the compositor floats
    // a utility window where it was placed).
    bool bypassesManager() const { return m_level > kFloatingLevel && !m_backend.onXwayland(); }

    void setLevel(int level) override
    {
        m_level = level;
        applyFlags();
    }

    void setCollectionBehaviour(unsigned long behaviour) override
    {
        m_behaviour = behaviour;
        const xcb_window_t w = xcb_window_t(m_window->winId());
        xcb_connection_t *c = x11::connection();
        if (behaviour & (kCanJoinAllSpaces | kMoveToActiveSpace)) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, x11::atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                                &kAllDesktops);
            appendNetWmStates(w, {"_NET_WM_STATE_STICKY"});
        }
        if (behaviour & kTransient)
            appendNetWmStates(w, {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
        xcb_flush(c);
    }

    void setStyleMask(unsigned long mask) override
    {
        m_style = mask;
        applyFlags();
    }

    QObject *contentView() override
    {
        if (auto *quick = qobject_cast<QQuickWindow *>(m_window))
            return quick->contentItem();
        return m_window;
    }

    void makeFirstResponder(QObject *view) override
    {
        // Keystrokes go to the content's own focused item once the window has the keyboard.
        if (auto *item = qobject_cast<QQuickItem *>(view))
            item->forceActiveFocus(Qt::OtherFocusReason);
    }

    void orderFrontRegardless() override
    {
        if (!m_window->isVisible()) {
            // Mapped with _NET_WM_USER_TIME 0: the window manager does not focus it.
            m_window->setProperty("_q_showWithoutActivating", (m_style & kNonactivatingStyle) != 0);
            if (m_sway) {
                m_target = m_window->position();
                m_sentTo.reset();
                m_widths.clear();
                m_moveDue = true;
                m_sway->start(15);
            }
            m_window->show();
        }
        m_window->raise();
        xcb_flush(x11::connection());
        m_backend.raisePanelsAbove(m_level);
    }

    void makeKey() override
    {
        const xcb_window_t w = id();
        if (w == XCB_WINDOW_NONE || !m_window->isVisible())
            return;
        m_backend.rememberFocusOwner();
        if (focusInside(w))
            return;
        // A managed window becomes viewable only once the window manager has mapped it.
        waitUntil(kFocusWaitMs, [w] { return x11::isViewable(w); });
        if (!bypassesManager()) {
            sendActiveWindowRequest(w);
            if (waitUntil(kFocusWaitMs / 2, [w] { return focusInside(w); }))
                return;
        }
        setInputFocus(w);
        waitUntil(kFocusWaitMs, [w] { return focusInside(w); });
    }

    void resignKey() override
    {
        const xcb_window_t w = id();
        if (w != XCB_WINDOW_NONE && focusInside(w))
            m_backend.handBackFocus();
    }

    void orderOut() override
    {
        const xcb_window_t w = id();
        if (w != XCB_WINDOW_NONE && focusInside(w))
            m_backend.handBackFocus();
        m_window->hide();
        xcb_flush(x11::connection());
    }

private:
    // sway places a floating window itself: in the middle of the screen when it is mapped and
    // whenever its size changes, and it ignores an X11 window's own moves. While a panel is
    // shown there, its place is kept by telling sway where it goes: the place asked for last
    // (a move of ours), restored after sway centred it, kept on the screen.
    void keepPlaceOnSway()
    {
        if (!m_window->isVisible()) {
            m_sway->stop();
            return;
        }
        // The window's position is the last one asked for, or reported since.
        const QPoint now = m_window->position();
        m_seen = now;
        QScreen *screen = m_window->screen();
        const QRect area = screen ? screen->geometry() : QRect();
        // sway centres on the width it knows at that moment, which may be one the window had
        // a few ticks ago (the pick window widens as its answer comes): centring shows in the
        // horizontal position, for the width now or one of the last few.
        const int width = m_window->width();
        if (m_widths.isEmpty() || m_widths.constLast() != width) {
            m_widths.append(width);
            if (m_widths.size() > 4)
                m_widths.removeFirst();
        }
        const auto centredByCompositor = [&] {
            for (const int w : std::as_const(m_widths))
                if (std::abs(now.x() - (area.left() + (area.width() - w) / 2)) <= 1)
                    return true;
            return false;
        };
        if ((now - m_target).manhattanLength() > 1) {
            if (!centredByCompositor())
                m_target = now; // a move: the panel's new place
            m_moveDue = true;   // else centred by sway: back to the panel's place
        } else {
            m_sentTo.reset(); // arrived
        }
        if (!m_moveDue)
            return;
        QPoint to = m_target;
        if (screen) {
            to.setX(std::clamp(to.x(), area.left(), std::max(area.left(), area.right() + 1 - m_window->width())));
            to.setY(std::clamp(to.y(), area.top(), std::max(area.top(), area.bottom() + 1 - m_window->height())));
        }
        // sway keeps its own idea of where the window is, and centring the window for a change
        // of its size can move the X window without changing that idea: a move to where sway
        // believes the window is already changes nothing. A move that has not arrived a while
        // after it was sent is made through a point beside the place.
        const QString move = QStringLiteral("[id=%1] move absolute position %2 %3").arg(id());
        const bool nudge = m_sentTo == to && m_sentAt.hasExpired(kSwayMoveArrivesMs);
        if (nudge)
            swayCommand(move.arg(to.x() > area.left() ? to.x() - 1 : to.x() + 1).arg(to.y()));
        // Refused until sway knows the window (Xwayland gives it its surface with Qt's first
        // frame): asked again on the next tick.
        if (swayCommand(move.arg(to.x()).arg(to.y()))) {
            m_moveDue = false;
            m_target = to;
            if (nudge || m_sentTo != to) {
                m_sentTo = to;
                m_sentAt.start();
            }
        }
    }

    void applyFlags()
    {
        Qt::WindowFlags f = Qt::Tool | Qt::NoDropShadowWindowHint;
        if (!(m_style & kTitledStyle))
            f |= Qt::FramelessWindowHint;
        if (m_level >= kFloatingLevel)
            f |= Qt::WindowStaysOnTopHint;
        if (bypassesManager())
            f |= Qt::X11BypassWindowManagerHint;
        if (m_window->flags() != f)
            m_window->setFlags(f);
    }

    X11PanelBackend &m_backend;
    QWindow *m_window;
    int m_level = 0;
    unsigned long m_behaviour = 0;
    unsigned long m_style = 0;
    QTimer *m_sway = nullptr; // keeps the place while shown on sway
    QPoint m_target;          // where the panel belongs
    QPoint m_seen;            // the position the last look saw
    QList<int> m_widths;      // the last few widths the window had while shown on sway
    bool m_moveDue = false;   // sway has yet to be told

    // Where sway was last told to move the window, and since when, until it is there.
    std::optional<QPoint> m_sentTo;
    QElapsedTimer m_sentAt;
};

X11PanelBackend::X11PanelBackend() = default;

X11PanelBackend::~X11PanelBackend() = default;

std::shared_ptr<NativePanel> X11PanelBackend::adopt(QWindow *window)
{
    if (!window)
        qFatal("X11 panels: no window");
    window->create();
    if (!window->handle() || window->winId() == 0)
        qFatal("X11 panels: window \"%s\" has no X11 window", qPrintable(window->objectName()));
    for (const auto &p : m_panels)
        if (p->window() == window)
            return p;
    auto panel = std::make_shared<X11Panel>(*this, window);
    m_panels.push_back(panel);
    return panel;
}

bool X11PanelBackend::isOwnWindow(xcb_window_t window) const
{
    static const quint32 pid = quint32(::getpid());
    for (int depth = 0; window != XCB_WINDOW_NONE && window != x11::rootWindow() && depth < 64; ++depth) {
        for (QWindow *w : QGuiApplication::allWindows())
            if (w->handle() && xcb_window_t(w->winId()) == window)
                return true;
        if (x11::readCardinal(window, x11::atom("_NET_WM_PID"), XCB_ATOM_CARDINAL) == pid)
            return true;
        window = x11::parentOf(window);
    }
    return false;
}

void X11PanelBackend::rememberFocusOwner()
{
    const xcb_window_t root = x11::rootWindow();
    const xcb_window_t active =
        x11::readCardinal(root, x11::atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW).value_or(XCB_WINDOW_NONE);
    xcb_window_t focus = x11::inputFocus();
    if (focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus == root)
        focus = XCB_WINDOW_NONE;
    if (active == XCB_WINDOW_NONE && focus == XCB_WINDOW_NONE)
        return; // nobody had it; keep what we knew
    if ((active != XCB_WINDOW_NONE && isOwnWindow(active)) || (focus != XCB_WINDOW_NONE && isOwnWindow(focus)))
        return; // one of ours has it: the window to go back to is still the remembered one
    m_prevActive = active;
    m_prevFocus = focus;
}

void X11PanelBackend::handBackFocus()
{
    const xcb_window_t active = m_prevActive;
    const xcb_window_t focus = m_prevFocus;
    const xcb_window_t outer = active != XCB_WINDOW_NONE ? active : focus;
    if (outer == XCB_WINDOW_NONE || !x11::isViewable(outer))
        return;
    const auto arrived = [outer] { return focusInside(outer); };
    if (active != XCB_WINDOW_NONE) {
        sendActiveWindowRequest(active);
        if (waitUntil(kFocusWaitMs, arrived))
            return;
    }
    setInputFocus(focus != XCB_WINDOW_NONE && x11::isViewable(focus) ? focus : outer);
    waitUntil(kFocusWaitMs, arrived);
}

void X11PanelBackend::raisePanelsAbove(int level)
{
    std::vector<X11Panel *> higher;
    for (const auto &p : m_panels)
        if (p->level() > level && p->window()->isVisible())
            higher.push_back(p.get());
    std::sort(higher.begin(), higher.end(), [](X11Panel *a, X11Panel *b) { return a->level() < b->level(); });
    for (X11Panel *p : higher)
        p->window()->raise();
    if (!higher.empty())
        xcb_flush(x11::connection());
}

std::unique_ptr<PanelBackend> createPanelBackend()
{
    if (nativeWaylandRun())
        return std::make_unique<WaylandPanelBackend>(waylandPlacement());
    return std::make_unique<X11PanelBackend>();
}

} // namespace wl
