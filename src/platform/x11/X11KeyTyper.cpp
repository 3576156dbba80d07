#include "platform/x11/X11KeyTyper.h"

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Keyboard.h"

#include <QHash>

#include <algorithm>

namespace wl {

namespace {
using Clock = std::chrono::steady_clock;

struct Slot {
    xcb_keysym_t bound = 0;
    Clock::time_point lastTap{};
    quint64 lastUse = 0;
};
} // namespace

// Spare keys of the last typing, with what they held before and what they hold now.
struct X11KeyTyper::Borrowed {
    QList<xcb_keycode_t> keys;
    std::vector<std::vector<xcb_keysym_t>> original;
    std::vector<Slot> keySlots;
    Clock::time_point lastRemap{};
    quint64 useCounter = 0;
    Clock::time_point restoreAt{};

    // True while every key still holds what the typer left on it: nobody (a layout switch)
    // has rewritten the mapping since.
    bool intact(const X11Keyboard &keyboard) const
    {
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const std::vector<xcb_keysym_t> now = keyboard.keysymsOf(keys[i], 1);
            const xcb_keysym_t first = now.empty() ? 0 : now[0];
            const xcb_keysym_t expected = keySlots[size_t(i)].bound ? keySlots[size_t(i)].bound
                                                                 : (original[size_t(i)].empty() ? 0 : original[size_t(i)][0]);
            if (first != expected)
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
        if (borrowed->keySlots[size_t(i)].bound != 0)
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
    if (!borrowed) {
        borrowed = std::make_unique<Borrowed>();
        borrowed->keys = keyboard.spareKeycodes(std::max(1, m_timing.keys));
        for (xcb_keycode_t k : std::as_const(borrowed->keys))
            borrowed->original.push_back(keyboard.keysymsOf(k, 1));
        borrowed->keySlots.resize(size_t(borrowed->keys.size()));
    }
    const QList<xcb_keycode_t> &spare = borrowed->keys;
    if (spare.isEmpty())
        return fail(QStringLiteral("paste: the keyboard has no unused key to type with"));
    const int per = keyboard.keysymsPerKeycode();

    keyboard.waitModifiersReleased(QDeadlineTimer(m_timing.modifierWait));
    const bool capsLock = keyboard.capsLockOn() && keyboard.capsLockKeycode();
    if (capsLock)
        keyboard.tap(keyboard.capsLockKeycode());

    std::vector<Slot> &slotOf = borrowed->keySlots;
    Clock::time_point lastAny{};
    Clock::time_point &lastRemap = borrowed->lastRemap;
    quint64 &useCounter = borrowed->useCounter;
    bool unsynced = false;

    // Characters the keyboard already types in its first group (the active one) need no
    // rebinding: their key is pressed, with Shift for the second level.
    const QHash<uint32_t, X11Keyboard::KeyPosition> onKeyboard =
        keyboard.activeGroup() == 0 ? keyboard.typeableKeysyms() : QHash<uint32_t, X11Keyboard::KeyPosition>();
    const xcb_keycode_t shift = keyboard.keycodeFor(0xffe1 /* Shift_L */);

    for (const uint32_t keysym : std::as_const(strokes)) {
        if (const auto pos = onKeyboard.constFind(keysym); pos != onKeyboard.constEnd() && (!pos->shifted || shift)) {
            if (pos->shifted)
                keyboard.press(shift);
            keyboard.tap(pos->keycode);
            if (pos->shifted)
                keyboard.release(shift);
            lastAny = Clock::now();
            unsynced = true;
            continue;
        }
        auto it = std::find_if(slotOf.begin(), slotOf.end(), [&](const Slot &s) { return s.bound == keysym; });
        if (it == slotOf.end()) {
            // Rebind the key used longest ago. Every rebinding makes each client fetch the
            // whole mapping again; rebinding no faster than one per settle delay keeps the
            // focused client from falling behind, and the ring of keys gives it
            // `keys` x settle of slack before a key it has not yet decoded changes.
            it = std::min_element(slotOf.begin(), slotOf.end(),
                                  [](const Slot &a, const Slot &b) { return a.lastUse < b.lastUse; });
            if (unsynced) {
                x.sync();
                unsynced = false;
            }
            const Clock::time_point due = std::max(lastRemap + m_timing.settle, it->lastTap + m_timing.settle);
            if (due > Clock::now())
                std::this_thread::sleep_until(due);
            lastRemap = Clock::now();
            std::vector<xcb_keysym_t> syms(size_t(per), 0);
            syms[0] = keysym;
            if (per > 1)
                syms[1] = keysym;
            keyboard.remap(spare[it - slotOf.begin()], 1, syms);
            it->bound = keysym;
        }
        keyboard.tap(spare[it - slotOf.begin()]);
        it->lastTap = lastAny = Clock::now();
        it->lastUse = ++useCounter;
        unsynced = true;
    }

    if (capsLock)
        keyboard.tap(keyboard.capsLockKeycode());
    // The rebound keys go back later (restoreLoop), once clients have surely decoded them.
    const bool rebound = std::any_of(slotOf.begin(), slotOf.end(), [](const Slot &s) { return s.bound != 0; });
    if (rebound) {
        borrowed->restoreAt = std::max(borrowed->restoreAt, lastAny + m_timing.restoreAfter);
        m_borrowed = std::move(borrowed);
        if (!m_restorer.joinable())
            m_restorer = std::thread([this] { restoreLoop(); });
        m_wake.notify_all();
    }
    if (!x.sync())
        return fail(QStringLiteral("paste: lost the X connection"));
    return {};
}

} // namespace wl
