#include "platform/x11/X11KeyTyper.h"

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Keyboard.h"

#include <QHash>

#include <thread>

namespace wl {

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

Result<void> X11KeyTyper::typeClusters(const QStringList &clusters)
{
    QList<uint32_t> strokes;
    for (const QString &c : clusters)
        strokes << keysymsForCluster(c);
    if (strokes.isEmpty())
        return {};

    std::lock_guard typing(m_typing);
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
    // key in use is ever rewritten.
    const QList<xcb_keycode_t> spare = keyboard.spareKeycodes(std::max(1, m_timing.keys));
    if (spare.isEmpty())
        return fail(QStringLiteral("paste: the keyboard has no unused key to type with"));
    const int per = keyboard.keysymsPerKeycode();
    std::vector<std::vector<xcb_keysym_t>> original;
    for (xcb_keycode_t k : spare)
        original.push_back(keyboard.keysymsOf(k, 1));

    keyboard.waitModifiersReleased(QDeadlineTimer(m_timing.modifierWait));
    const bool capsLock = keyboard.capsLockOn() && keyboard.capsLockKeycode();
    if (capsLock)
        keyboard.tap(keyboard.capsLockKeycode());

    using Clock = std::chrono::steady_clock;
    struct Slot {
        xcb_keysym_t bound = 0;
        Clock::time_point lastTap{};
        quint64 lastUse = 0;
    };
    std::vector<Slot> slotOf(size_t(spare.size()));
    Clock::time_point lastAny{};
    Clock::time_point lastRemap{};
    quint64 useCounter = 0;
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

    if (!x.sync())
        return fail(QStringLiteral("paste: lost the X connection"));
    std::this_thread::sleep_until(lastAny + std::max(m_timing.settle, m_timing.finalSettle));
    for (qsizetype i = 0; i < spare.size(); ++i)
        if (slotOf[size_t(i)].bound != 0)
            keyboard.remap(spare[i], 1, original[size_t(i)]);
    if (capsLock)
        keyboard.tap(keyboard.capsLockKeycode());
    if (!x.sync())
        return fail(QStringLiteral("paste: lost the X connection"));
    return {};
}

} // namespace wl
