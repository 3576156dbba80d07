#include "platform/x11/X11KeyTyper.h"

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Keyboard.h"
#include "platform/x11/X11TypingLog.h"

#include <QHash>

#include <algorithm>
#include <cstring>

namespace wl {

namespace {
using Clock = std::chrono::steady_clock;

// One shift level of a spare key: what it types and when it was last pressed.
struct Slot {
    xcb_keysym_t bound = 0; // 0: nothing to type here
    Clock::time_point lastTap{};
    quint64 lastUse = 0;
};

bool supportsProtocol(X11Connection &x, xcb_window_t w, xcb_atom_t protocol)
{
    const std::optional<X11Connection::Property> p = x.readProperty(w, x.atom("WM_PROTOCOLS"));
    if (!p || p->format != 32)
        return false;
    for (qsizetype i = 0; i + 4 <= p->data.size(); i += 4) {
        xcb_atom_t a = 0;
        std::memcpy(&a, p->data.constData() + i, 4);
        if (a == protocol)
            return true;
    }
    return false;
}
} // namespace

// Spare keys of the last typing, with what they held before and what they hold now.
struct X11KeyTyper::Borrowed {
    QList<xcb_keycode_t> keys;
    std::vector<std::vector<xcb_keysym_t>> original;
    std::vector<std::vector<xcb_keysym_t>> written; // per key; empty: never rebound
    int levels = 1;                                 // shift levels typed per key (1 or 2)
    std::vector<Slot> levelSlots;                   // key i, level l at i * levels + l
    Clock::time_point lastRemap{};
    Clock::time_point lastPress{}; // the last press of any key, once the server had it
    quint64 useCounter = 0;
    Clock::time_point restoreAt{};

    // The ping to the client typed into: its answer comes to the root window, heard on a
    // connection of the typer's own.
    std::unique_ptr<X11Connection> watch;
    xcb_window_t pinged = XCB_NONE; // none: no answer awaited
    xcb_timestamp_t pingTime = XCB_CURRENT_TIME;
    Clock::time_point pingGivenUp{};

    // Pings the client whose window `focus` is (or is in), if it answers pings.
    void ping(X11Connection &x, xcb_window_t focus, xcb_timestamp_t time, Clock::time_point giveUpAt)
    {
        pinged = XCB_NONE;
        const xcb_window_t client = x.clientWindowOf(focus);
        if (client == XCB_NONE || !supportsProtocol(x, client, x.atom("_NET_WM_PING")))
            return;
        if (!watch) {
            auto opened = X11Connection::open();
            if (!opened)
                return;
            watch = std::move(*opened);
            const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
            xcb_change_window_attributes(watch->c(), watch->root(), XCB_CW_EVENT_MASK, &mask);
        }
        xcb_client_message_event_t ping{};
        ping.response_type = XCB_CLIENT_MESSAGE;
        ping.format = 32;
        ping.window = client;
        ping.type = watch->atom("WM_PROTOCOLS");
        ping.data.data32[0] = watch->atom("_NET_WM_PING");
        ping.data.data32[1] = time;
        ping.data.data32[2] = client;
        xcb_send_event(watch->c(), false, client, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&ping));
        if (!watch->sync()) {
            watch.reset();
            return;
        }
        pinged = client;
        pingTime = time;
        pingGivenUp = giveUpAt;
    }

    // True once nothing is awaited from the client any more: it answered, the wait is over,
    // or the answer can no longer come.
    bool caughtUp()
    {
        if (pinged == XCB_NONE)
            return true;
        if (!watch || watch->broken() || Clock::now() >= pingGivenUp) {
            pinged = XCB_NONE;
            return true;
        }
        while (xcb_generic_event_t *ev = xcb_poll_for_event(watch->c())) {
            if ((ev->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto *m = reinterpret_cast<const xcb_client_message_event_t *>(ev);
                if (m->format == 32 && m->data.data32[0] == watch->atom("_NET_WM_PING") && m->data.data32[2] == pinged
                    && m->data.data32[1] == pingTime)
                    pinged = XCB_NONE;
            }
            std::free(ev);
        }
        return pinged == XCB_NONE;
    }

    // True while every key still holds what the typer left on it: nobody (a layout switch)
    // has rewritten the mapping since.
    bool intact(const X11Keyboard &keyboard) const
    {
        // The typed levels only: the server may fill in the others.
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const std::vector<xcb_keysym_t> &expected =
                written[size_t(i)].empty() ? original[size_t(i)] : written[size_t(i)];
            const std::vector<xcb_keysym_t> now = keyboard.keysymsOf(keys[i], 1);
            for (size_t col = 0; col < size_t(levels) && col < expected.size(); ++col)
                if (col >= now.size() || now[col] != expected[col])
                    return false;
        }
        return true;
    }
};

QList<uint32_t> keysymsForCluster(const QString &cluster)
{
    if (cluster == QLatin1String("\r\n") || cluster == QLatin1String("\n") || cluster == QLatin1String("\r"))
        return {0xff0d}; // Return
    QList<uint32_t> out;
    for (const char32_t cp : cluster.toUcs4()) {
        if (cp == '\t')
            out << 0xff09; // Tab
        else if (cp == '\n' || cp == '\r')
            out << 0xff0d;
        else if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0))
            continue; // no key types a control character
        else if (cp <= 0xff)
            out << uint32_t(cp);
        else
            out << (0x01000000u + uint32_t(cp));
    }
    return out;
}

X11KeyTyper::X11KeyTyper()
    : X11KeyTyper(Timing{})
{
}

X11KeyTyper::X11KeyTyper(Timing timing)
    : m_timing(timing)
{
}

X11KeyTyper::~X11KeyTyper()
{
    {
        std::lock_guard lock(m_typing);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_restorer.joinable())
        m_restorer.join();
}

void X11KeyTyper::restoreLoop()
{
    std::unique_lock lock(m_typing);
    for (;;) {
        if (!m_borrowed) {
            if (m_quit)
                return;
            m_wake.wait(lock);
            continue;
        }
        // Also when quitting: the mapping goes back only once clients have had their time.
        const Clock::time_point due = m_borrowed->restoreAt;
        if (Clock::now() >= due) {
            if (!m_borrowed->caughtUp()) {
                m_wake.wait_for(lock, std::chrono::milliseconds(10));
                continue;
            }
            restore();
            continue;
        }
        m_wake.wait_until(lock, due);
    }
}

void X11KeyTyper::restore()
{
    std::unique_ptr<Borrowed> borrowed = std::move(m_borrowed);
    auto opened = X11Connection::open();
    if (!opened)
        return;
    X11Keyboard keyboard(**opened);
    if (!keyboard.load() || !borrowed->intact(keyboard))
        return; // the mapping was replaced meanwhile: nothing of ours is left on it
    for (qsizetype i = 0; i < borrowed->keys.size(); ++i)
        if (!borrowed->written[size_t(i)].empty())
            keyboard.remap(borrowed->keys[i], 1, borrowed->original[size_t(i)]);
    (*opened)->sync();
}

Result<void> X11KeyTyper::typeClusters(const QStringList &clusters)
{
    QList<uint32_t> strokes;
    for (const QString &c : clusters)
        strokes << keysymsForCluster(c);
    if (strokes.isEmpty())
        return {};

    std::unique_lock typing(m_typing);
    auto opened = X11Connection::open();
    if (!opened)
        return fail(QStringLiteral("paste: %1").arg(opened.error()));
    X11Connection &x = **opened;
    if (!x.hasXTest())
        return fail(QStringLiteral("paste: the X server does not accept synthetic keys (no XTEST)"));
    X11Keyboard keyboard(x);
    if (!keyboard.load())
        return fail(QStringLiteral("paste: cannot read the keyboard mapping"));
    // Unused keycodes are scattered over the keyboard; each is rebound on its own so that no
    // key in use is ever rewritten. The keys of the last typing are taken again while they
    // are not yet put back.
    if (m_borrowed && !m_borrowed->intact(keyboard))
        m_borrowed.reset();
    std::unique_ptr<Borrowed> borrowed = std::move(m_borrowed);
    const int per = keyboard.keysymsPerKeycode();
    const xcb_keycode_t shift = keyboard.keycodeFor(0xffe1 /* Shift_L */);
    if (!borrowed) {
        borrowed = std::make_unique<Borrowed>();
        borrowed->keys = keyboard.spareKeycodes(std::max(1, m_timing.keys));
        for (xcb_keycode_t k : std::as_const(borrowed->keys))
            borrowed->original.push_back(keyboard.keysymsOf(k, 1));
        borrowed->written.resize(size_t(borrowed->keys.size()));
        borrowed->levels = per >= 2 && shift ? 2 : 1;
        borrowed->levelSlots.resize(size_t(borrowed->keys.size() * borrowed->levels));
    }
    const QList<xcb_keycode_t> &spare = borrowed->keys;
    if (spare.isEmpty())
        return fail(QStringLiteral("paste: the keyboard has no unused key to type with"));
    const int levels = borrowed->levels;

    keyboard.waitModifiersReleased(QDeadlineTimer(m_timing.modifierWait));
    const bool capsLock = keyboard.capsLockOn() && keyboard.capsLockKeycode();
    if (capsLock)
        keyboard.tap(keyboard.capsLockKeycode());

    std::vector<Slot> &levelSlots = borrowed->levelSlots;
    Clock::time_point &lastPress = borrowed->lastPress;
    Clock::time_point &lastRemap = borrowed->lastRemap;
    quint64 &useCounter = borrowed->useCounter;

    // Characters the keyboard already types in its first group (the active one) need no
    // rebinding: their key is pressed, with Shift for the second level.
    const QHash<uint32_t, X11Keyboard::KeyPosition> onKeyboard =
        keyboard.activeGroup() == 0 ? keyboard.typeableKeysyms() : QHash<uint32_t, X11Keyboard::KeyPosition>();
    const auto typeable = [&](uint32_t keysym) {
        const auto pos = onKeyboard.constFind(keysym);
        return pos != onKeyboard.constEnd() && (!pos->shifted || shift);
    };
    const auto slotFor = [&](uint32_t keysym) -> qsizetype {
        for (size_t k = 0; k < levelSlots.size(); ++k)
            if (levelSlots[k].bound == keysym)
                return qsizetype(k);
        return -1;
    };
    const auto tapLevel = [&](xcb_keycode_t key, bool shifted) {
        if (shifted)
            keyboard.press(shift);
        keyboard.tap(key);
        if (shifted)
            keyboard.release(shift);
    };

    // The text goes in stretches. The keys a stretch needs are rebound together before any
    // of its characters is pressed, then the whole stretch is typed.
    qsizetype i = 0;
    while (i < strokes.size()) {
        // Levels free for a new binding once the settle delay after the last press is over:
        // not pressed within `reuseAfter`, oldest first.
        const Clock::time_point from = std::max(Clock::now(), lastPress + m_timing.settle);
        std::vector<size_t> freeLevels;
        for (size_t k = 0; k < levelSlots.size(); ++k)
            if (levelSlots[k].lastUse == 0 || levelSlots[k].lastTap + m_timing.reuseAfter <= from)
                freeLevels.push_back(k);
        std::sort(freeLevels.begin(), freeLevels.end(),
                  [&](size_t a, size_t b) { return levelSlots[a].lastUse < levelSlots[b].lastUse; });

        // The stretch: as far as its new characters fit on free levels.
        QList<uint32_t> needed; // keysyms on spare keys
        QList<uint32_t> toBind;
        qsizetype end = i;
        const auto freeLeft = [&] {
            qsizetype n = 0;
            for (size_t k : freeLevels)
                if (levelSlots[k].bound == 0 || !needed.contains(levelSlots[k].bound))
                    ++n;
            return n;
        };
        for (; end < strokes.size(); ++end) {
            const uint32_t keysym = strokes[end];
            if (typeable(keysym) || needed.contains(keysym))
                continue;
            if (slotFor(keysym) >= 0) {
                needed << keysym;
                if (freeLeft() < toBind.size()) {
                    needed.removeLast();
                    break;
                }
                continue;
            }
            if (freeLeft() == toBind.size())
                break;
            needed << keysym;
            toBind << keysym;
        }
        if (end == i) {
            // The next character needs a level and none is free yet: wait for the first.
            Clock::time_point soonest = Clock::time_point::max();
            for (const Slot &slot : levelSlots)
                soonest = std::min(soonest, slot.lastTap + m_timing.reuseAfter);
            std::this_thread::sleep_until(std::max(soonest, lastPress + m_timing.settle));
            continue;
        }

        if (!toBind.isEmpty()) {
            std::vector<size_t> targets;
            for (size_t k : freeLevels) {
                if (targets.size() == size_t(toBind.size()))
                    break;
                if (levelSlots[k].bound == 0 || !needed.contains(levelSlots[k].bound))
                    targets.push_back(k);
            }
            if (from > Clock::now())
                std::this_thread::sleep_until(from);
            for (size_t t = 0; t < targets.size(); ++t)
                levelSlots[targets[t]].bound = toBind[qsizetype(t)];
            // One request per key: its levels as they now are. A key whose second level has
            // nothing of its own repeats the first there (and the other way round), so that
            // a letter keeps its case.
            std::vector<bool> touched(size_t(spare.size()), false);
            for (size_t t : targets)
                touched[t / size_t(levels)] = true;
            for (size_t key = 0; key < touched.size(); ++key) {
                if (!touched[key])
                    continue;
                const Clock::time_point gap = lastRemap + m_timing.remapGap;
                if (gap > Clock::now())
                    std::this_thread::sleep_until(gap);
                std::vector<xcb_keysym_t> syms(size_t(per), 0);
                const xcb_keysym_t first = levelSlots[key * size_t(levels)].bound;
                const xcb_keysym_t second = levels > 1 ? levelSlots[key * size_t(levels) + 1].bound : 0;
                syms[0] = first ? first : second;
                if (per > 1)
                    syms[1] = second ? second : first;
                keyboard.remap(spare[qsizetype(key)], 1, syms);
                borrowed->written[key] = syms;
                lastRemap = Clock::now();
            }
            x.sync();
        }

        for (; i < end; ++i) {
            const uint32_t keysym = strokes[i];
            if (typeable(keysym)) {
                const X11Keyboard::KeyPosition pos = onKeyboard.value(keysym);
                tapLevel(pos.keycode, pos.shifted);
            } else {
                const qsizetype k = slotFor(keysym);
                tapLevel(spare[k / levels], k % levels == 1);
                levelSlots[size_t(k)].lastUse = ++useCounter;
            }
        }
        // Every press of the stretch is with the server; decoding time counts from here.
        x.sync();
        lastPress = Clock::now();
        for (Slot &slot : levelSlots)
            if (slot.bound != 0 && needed.contains(slot.bound))
                slot.lastTap = lastPress;
    }

    if (capsLock)
        keyboard.tap(keyboard.capsLockKeycode());
    // The rebound keys go back later (restoreLoop), once clients have surely decoded them.
    const bool rebound = std::any_of(borrowed->written.begin(), borrowed->written.end(),
                                     [](const std::vector<xcb_keysym_t> &w) { return !w.empty(); });
    const bool connected = x.sync();
    // What the focused client had selected is gone now: note whom and when.
    XcbPtr<xcb_get_input_focus_reply_t> focus(
        connected ? xcb_get_input_focus_reply(x.c(), xcb_get_input_focus(x.c()), nullptr) : nullptr);
    const bool focused =
        focus && focus->focus != XCB_NONE && focus->focus != XCB_INPUT_FOCUS_POINTER_ROOT && focus->focus != x.root();
    const xcb_timestamp_t now = focused ? x.serverTime(x.createWindow()) : XCB_CURRENT_TIME;
    if (focused && now != XCB_CURRENT_TIME) {
        const uint32_t mask = xcb_get_setup(x.c())->resource_id_mask;
        x11::noteTypedInto({focus->focus & ~mask, now});
    }
    if (rebound) {
        borrowed->restoreAt = std::max(borrowed->restoreAt, lastPress + m_timing.restoreAfter);
        // The ping goes out after every press, so its answer says the client has read them.
        if (focused)
            borrowed->ping(x, focus->focus, now, lastPress + m_timing.catchUpWait);
        else
            borrowed->pinged = XCB_NONE;
        m_borrowed = std::move(borrowed);
        if (!m_restorer.joinable())
            m_restorer = std::thread([this] { restoreLoop(); });
        m_wake.notify_all();
    }
    if (!connected)
        return fail(QStringLiteral("paste: lost the X connection"));
    return {};
}

} // namespace wl
