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
    const auto [first, slotCount] = keyboard.spareRun(std::max(1, m_timing.batch));
    if (slotCount == 0)
        return fail(QStringLiteral("paste: the keyboard has no unused key to type with"));
    const int per = keyboard.keysymsPerKeycode();
    const std::vector<xcb_keysym_t> original = keyboard.keysymsOf(first, slotCount);

    keyboard.waitModifiersReleased(QDeadlineTimer(m_timing.modifierWait));
    const bool capsLock = keyboard.capsLockOn() && keyboard.capsLockKeycode();
    if (capsLock)
        keyboard.tap(keyboard.capsLockKeycode());

    std::vector<xcb_keysym_t> bound(size_t(slotCount), 0); // keysym per slot as now mapped
    bool typedSinceRemap = false;
    auto settle = [&] { std::this_thread::sleep_for(m_timing.settle); };

    for (qsizetype i = 0; i < strokes.size();) {
        // The longest stretch of strokes with at most `slotCount` distinct keysyms.
        QList<uint32_t> wanted;
        qsizetype end = i;
        for (; end < strokes.size(); ++end) {
            if (!wanted.contains(strokes[end])) {
                if (wanted.size() == slotCount)
                    break;
                wanted << strokes[end];
            }
        }
        // Keep keysyms already bound where they are; bind the others to the remaining slotCount.
        std::vector<xcb_keysym_t> next = bound;
        for (xcb_keysym_t &s : next)
            if (!wanted.contains(s))
                s = 0;
        for (uint32_t ks : std::as_const(wanted)) {
            if (std::find(next.begin(), next.end(), ks) != next.end())
                continue;
            *std::find(next.begin(), next.end(), xcb_keysym_t(0)) = ks;
        }
        if (next != bound) {
            if (typedSinceRemap)
                settle(); // let every client decode the keys typed so far with this mapping
            std::vector<xcb_keysym_t> syms(size_t(slotCount) * size_t(per), 0);
            for (int s = 0; s < slotCount; ++s) {
                syms[size_t(s * per)] = next[size_t(s)];
                if (per > 1)
                    syms[size_t(s * per + 1)] = next[size_t(s)];
            }
            keyboard.remap(first, slotCount, syms);
            bound = next;
            typedSinceRemap = false;
        }
        for (; i < end; ++i) {
            const auto slot = std::find(bound.begin(), bound.end(), strokes[i]) - bound.begin();
            keyboard.tap(xcb_keycode_t(first + slot));
        }
        typedSinceRemap = true;
        if (!x.sync())
            return fail(QStringLiteral("paste: lost the X connection"));
    }

    settle();
    keyboard.remap(first, slotCount, original);
    if (capsLock)
        keyboard.tap(keyboard.capsLockKeycode());
    if (!x.sync())
        return fail(QStringLiteral("paste: lost the X connection"));
    return {};
}

} // namespace wl
