#include "platform/x11/X11SelectionBackend.h"

#include "platform/DesktopSession.h"
#include "platform/x11/TerminalCopyKeys.h"
#include "platform/x11/X11Keyboard.h"
#include "platform/x11/X11SelectionTransfer.h"
#include "platform/x11/X11TypingLog.h"

#include <QProcess>

#include <cstring>

#include <xcb/xfixes.h>

namespace wl {

namespace {

struct ActiveWindow {
    xcb_window_t window = XCB_NONE;
    QString instance; // WM_CLASS, first part
    QString klass;    // WM_CLASS, second part
};

bool hasProperty(X11Connection &x, xcb_window_t w, xcb_atom_t prop)
{
    XcbPtr<xcb_get_property_reply_t> r(
        xcb_get_property_reply(x.c(), xcb_get_property(x.c(), 0, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
    return r && r->type != XCB_NONE;
}

// The top-level client window around (or below) `w`: the nearest window with WM_STATE.
xcb_window_t clientOf(X11Connection &x, xcb_window_t w)
{
    const xcb_atom_t wmState = x.atom("WM_STATE");
    for (xcb_window_t cur = w; cur != XCB_NONE && cur != x.root();) {
        if (hasProperty(x, cur, wmState))
            return cur;
        XcbPtr<xcb_query_tree_reply_t> t(xcb_query_tree_reply(x.c(), xcb_query_tree(x.c(), cur), nullptr));
        if (!t)
            return XCB_NONE;
        cur = t->parent;
    }
    // Focus on a window manager's frame: the client is below it.
    XcbPtr<xcb_query_tree_reply_t> t(xcb_query_tree_reply(x.c(), xcb_query_tree(x.c(), w), nullptr));
    if (!t)
        return XCB_NONE;
    const xcb_window_t *kids = xcb_query_tree_children(t.get());
    for (int i = 0; i < xcb_query_tree_children_length(t.get()); ++i)
        if (hasProperty(x, kids[i], wmState))
            return kids[i];
    return XCB_NONE;
}

Result<ActiveWindow> activeWindow(X11Connection &x)
{
    ActiveWindow out;
    out.window = x.readWindowProperty(x.root(), x.atom("_NET_ACTIVE_WINDOW"));
    const xcb_atom_t wmClass = XCB_ATOM_WM_CLASS;
    if (out.window == XCB_NONE || !hasProperty(x, out.window, wmClass)) {
        XcbPtr<xcb_get_input_focus_reply_t> f(xcb_get_input_focus_reply(x.c(), xcb_get_input_focus(x.c()), nullptr));
        if (!f || f->focus == XCB_NONE || f->focus == XCB_INPUT_FOCUS_POINTER_ROOT || f->focus == x.root())
            return fail(QStringLiteral("no active window"));
        out.window = clientOf(x, f->focus);
        if (out.window == XCB_NONE)
            return fail(QStringLiteral("the focused window belongs to no application window"));
    }
    const QList<QByteArray> parts = x.readTextProperty(out.window, wmClass).split('\0');
    out.instance = parts.value(0).isEmpty() ? QString() : QString::fromUtf8(parts.value(0));
    out.klass = parts.value(1).isEmpty() ? QString() : QString::fromUtf8(parts.value(1));
    if (out.instance.isEmpty() && out.klass.isEmpty())
        return fail(QStringLiteral("the active window has no class"));
    return out;
}

// X resource IDs carry their client's base in the bits outside the resource mask.
bool sameClient(X11Connection &x, xcb_window_t a, xcb_window_t b)
{
    const uint32_t mask = xcb_get_setup(x.c())->resource_id_mask;
    return (a & ~mask) == (b & ~mask);
}

xcb_window_t selectionOwner(X11Connection &x, xcb_atom_t selection)
{
    XcbPtr<xcb_get_selection_owner_reply_t> r(
        xcb_get_selection_owner_reply(x.c(), xcb_get_selection_owner(x.c(), selection), nullptr));
    return r ? r->owner : XCB_NONE;
}

// When the user last pressed a key or a button in `client` (_NET_WM_USER_TIME, set by the
// toolkit on the window or on the window _NET_WM_USER_TIME_WINDOW names); none when unknown.
std::optional<xcb_timestamp_t> userTime(X11Connection &x, xcb_window_t client)
{
    xcb_window_t holder = x.readWindowProperty(client, x.atom("_NET_WM_USER_TIME_WINDOW"));
    if (holder == XCB_NONE)
        holder = client;
    const std::optional<X11Connection::Property> p = x.readProperty(holder, x.atom("_NET_WM_USER_TIME"));
    if (!p || p->format != 32 || p->data.size() < 4)
        return std::nullopt;
    xcb_timestamp_t t = 0;
    std::memcpy(&t, p->data.constData(), sizeof t);
    if (t == XCB_CURRENT_TIME)
        return std::nullopt;
    return t;
}

} // namespace

X11SelectionBackend::X11SelectionBackend()
    : X11SelectionBackend(Timing{})
{
}

X11SelectionBackend::X11SelectionBackend(Timing timing)
    : m_timing(timing)
{
}

bool X11SelectionBackend::trustedIn(const Environment &env)
{
    if (env.wayland)
        return false;
    // Any client of the X server may read every selection and send keys through XTEST.
    return env.connected && env.xtest && env.xfixes;
}

bool X11SelectionBackend::isTrusted()
{
    Environment env;
    env.wayland = isWaylandSession();
    if (auto x = X11Connection::open()) {
        env.connected = true;
        env.xtest = (*x)->hasXTest();
        env.xfixes = (*x)->hasXFixes();
    }
    return trustedIn(env);
}

Result<QString> X11SelectionBackend::frontmostApplication()
{
    auto x = X11Connection::open();
    if (!x)
        return fail(x.error());
    const Result<ActiveWindow> w = activeWindow(**x);
    if (!w)
        return fail(w.error());
    return w->klass.isEmpty() ? w->instance : w->klass;
}

Result<QString> X11SelectionBackend::readSelectedText(const QString &app)
{
    auto opened = X11Connection::open();
    if (!opened)
        return fail(opened.error());
    X11Connection &x = **opened;
    const Result<ActiveWindow> active = activeWindow(x);
    if (!active)
        return fail(active.error());
    const xcb_window_t owner = selectionOwner(x, XCB_ATOM_PRIMARY);
    if (owner == XCB_NONE)
        return fail(QStringLiteral("nothing is selected anywhere"));
    if (!sameClient(x, owner, active->window))
        return fail(QStringLiteral("the selection belongs to another application"));
    X11SelectionTransfer transfer(x, x.createWindow());
    // An application may keep PRIMARY after its selection is gone. Text this program typed
    // into it since replaced whatever was selected then: a PRIMARY taken before that is not
    // a selection any more.
    if (const std::optional<x11::TypedInto> typed = x11::lastTypedInto();
        typed && sameClient(x, owner, typed->clientBase)) {
        const Result<SelectionFormat> stamp =
            transfer.convert(XCB_ATOM_PRIMARY, x.atom("TIMESTAMP"), QDeadlineTimer(m_timing.transfer));
        if (stamp && stamp->format == 32 && stamp->data.size() >= 4) {
            xcb_timestamp_t taken = 0;
            std::memcpy(&taken, stamp->data.constData(), sizeof taken);
            if (taken != XCB_CURRENT_TIME && int32_t(typed->time - taken) >= 0)
                return fail(QStringLiteral("the selection is older than the text typed there since"));
        }
    }
    // A PRIMARY the owner took before the user's last click or key in it may be a selection
    // that is gone (a click that deselects, a key that moved the caret: Qt keeps PRIMARY
    // then). Whether the text is still selected, the copy key tells; an application without
    // one (a terminal) is read as before.
    if (const std::optional<xcb_timestamp_t> acted = userTime(x, active->window)) {
        const Result<SelectionFormat> stamp =
            transfer.convert(XCB_ATOM_PRIMARY, x.atom("TIMESTAMP"), QDeadlineTimer(m_timing.transfer));
        if (stamp && stamp->format == 32 && stamp->data.size() >= 4) {
            xcb_timestamp_t taken = 0;
            std::memcpy(&taken, stamp->data.constData(), sizeof taken);
            if (taken != XCB_CURRENT_TIME && int32_t(*acted - taken) > 0) {
                Result<QString> copied = copySelectedText(app);
                if (copied)
                    return copied;
            }
        }
    }
    return transfer.readText(XCB_ATOM_PRIMARY, QDeadlineTimer(m_timing.transfer));
}

Result<QString> X11SelectionBackend::copySelectedText(const QString &)
{
    auto opened = X11Connection::open();
    if (!opened)
        return fail(opened.error());
    X11Connection &x = **opened;
    if (!x.hasXTest() || !x.hasXFixes())
        return fail(QStringLiteral("the X server lacks XTEST or XFIXES"));
    const Result<ActiveWindow> active = activeWindow(x);
    if (!active)
        return fail(active.error());
    CopyKey key = copyKeyForWindowClass(active->klass);
    if (key == CopyKey::ControlC)
        key = copyKeyForWindowClass(active->instance);
    if (key == CopyKey::None)
        return fail(QStringLiteral("this terminal has no copy key; only its selection can be read"));

    X11Keyboard keyboard(x);
    if (!keyboard.load())
        return fail(QStringLiteral("cannot read the keyboard mapping"));
    const xcb_keycode_t control = keyboard.keycodeFor(0xffe3 /* Control_L */) ?: keyboard.keycodeFor(0xffe4);
    const xcb_keycode_t shift = keyboard.keycodeFor(0xffe1 /* Shift_L */) ?: keyboard.keycodeFor(0xffe2);
    const xcb_keycode_t letterC = keyboard.keycodeFor('c');
    if (!control || !letterC || (key == CopyKey::ControlShiftC && !shift))
        return fail(QStringLiteral("the keyboard has no copy keys"));

    const xcb_atom_t clipboard = x.atom("CLIPBOARD");
    const xcb_window_t requestor = x.createWindow();
    xcb_xfixes_select_selection_input(x.c(), requestor, clipboard, XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    X11SelectionTransfer transfer(x, requestor);

    // Keep everything the clipboard holds now; without that, do not touch it.
    Result<SavedSelection> saved = transfer.save(clipboard, QDeadlineTimer(m_timing.transfer));
    if (!saved)
        return fail(saved.error());

    // A held Shift or Alt would turn the copy key into another shortcut, and while the
    // shortcut's own key is down its grab would take the copy key: wait for every key to be
    // up (a macro tool's burst of the shortcut can still be on its way).
    keyboard.waitKeysReleased(QDeadlineTimer(m_timing.modifierWait));
    x.sync();
    while (xcb_generic_event_t *stale = xcb_poll_for_event(x.c()))
        std::free(stale);

    keyboard.press(control);
    if (key == CopyKey::ControlShiftC)
        keyboard.press(shift);
    keyboard.tap(letterC);
    if (key == CopyKey::ControlShiftC)
        keyboard.release(shift);
    keyboard.release(control);
    x.sync();

    const int notifyType = x.xfixesEventBase() + XCB_XFIXES_SELECTION_NOTIFY;
    XcbEvent changed = x.waitEvent(QDeadlineTimer(m_timing.copyWait), [&](const xcb_generic_event_t *ev) {
        if ((ev->response_type & 0x7f) != notifyType)
            return false;
        auto *n = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(ev);
        return n->selection == clipboard && n->owner != XCB_NONE;
    });
    if (!changed)
        return QString(); // nothing was copied; the clipboard was not touched

    Result<QString> text = transfer.readText(clipboard, QDeadlineTimer(m_timing.transfer));
    // Whatever the text turned out to be, the previous contents go back. A failed restore
    // cannot be undone here; the text read is still the answer.
    (void)m_keeper.restore(std::move(*saved));
    if (!text)
        return fail(text.error());
    return text->trimmed();
}

void X11SelectionBackend::openPermissionSettings()
{
    if (m_help.isValid())
        QProcess::startDetached(QStringLiteral("xdg-open"), {m_help.toString(QUrl::FullyEncoded)});
}

} // namespace wl
