/*
 * Provides global shortcuts through passive key grabs on the X root window, and picks the shortcut
 * backend for the running session. grab() turns an accelerator into keycodes and modifier bits and
 * grabs them for each lock state; nativeEventFilter() compares key presses with m_grabs and queues
 * pressed(). When the mapping changes, keyboardChanged() reloads the lookup data and regrabs the
 * entries whose keys or bits differ. An entry whose regrab failed stays in m_grabs to be tried
 * again at the next change. m_down holds the keycodes reported and not yet released.
 */
#include "platform/x11/X11ShortcutBackend.h"

#include "platform/DesktopSession.h"
#include "platform/wayland/DesktopBindingShortcutBackend.h"
#include "platform/wayland/PortalShortcutBackend.h"

#include <cstdio>

#include "platform/x11/X11Keys.h"
#include "platform/x11/X11QtConnection.h"

#include <QCoreApplication>

#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <cstring>

namespace wl {

namespace {

// The fixed part of the state compared with a grab. Alt and Super are added at run time because
// their bits depend on the mapping; lock and mouse button bits stay out so that they cannot spoil
// a match.
constexpr uint16_t kRelevantCore = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL;
constexpr uint8_t kXkbNewKeyboardNotify = 0;
constexpr uint8_t kXkbMapNotify = 1;
// The core protocol's BadAccess error, which a key grab gets when another client already holds the
// same combination.
constexpr uint8_t kBadAccess = 10;

} // namespace

X11ShortcutBackend::X11ShortcutBackend(QObject *parent)
    : ShortcutBackend(parent)
{
    xcb_connection_t *c = x11::connection();
    const char name[] = "XKEYBOARD";
    // sizeof counts the closing NUL, so one is taken off to send the 9 letters of the name.
    if (auto *ext = xcb_query_extension_reply(c, xcb_query_extension(c, sizeof name - 1, name), nullptr)) {
        // Set only when the extension is there; nativeEventFilter() takes zero to mean no XKB.
        if (ext->present)
            m_xkbFirstEvent = ext->first_event;
        std::free(ext);
    }
    loadKeyboard();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11ShortcutBackend::~X11ShortcutBackend()
{
    // The application object may already be gone when this runs at shutdown.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    for (const Grab &g : std::as_const(m_grabs))
        if (g.active)
            ungrabKeys(g);
    xcb_flush(x11::connection());
    if (m_symbols)
        xcb_key_symbols_free(m_symbols);
}

// Rebuilds the key symbol table and the modifier bits from the server's present mapping. Existing
// grabs are not touched, so a caller that has to undo them needs the old lock bits saved
// beforehand.
void X11ShortcutBackend::loadKeyboard()
{
    xcb_connection_t *c = x11::connection();
    if (m_symbols)
        xcb_key_symbols_free(m_symbols);
    m_symbols = xcb_key_symbols_alloc(c);

    // Which modifier bits Num Lock, Alt and Super sit on.
    m_numLock = m_alt = m_super = 0;
    auto *map = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    if (map) {
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(map);
        const int perMod = map->keycodes_per_modifier;
        // The reply is a table of eight rows with perMod keycodes each, and the row number is the
        // modifier's bit. With perMod 4, a match at index 17 is in row 4 and gives 1 << 4 = 0x10,
        // which is Mod2. The first matching row wins; a symbol on no modifier gives 0.
        const auto bitOf = [&](xcb_keysym_t sym) -> uint16_t {
            xcb_keycode_t *wanted = xcb_key_symbols_get_keycode(m_symbols, sym);
            uint16_t bit = 0;
            for (int mod = 0; wanted && mod < 8 && !bit; ++mod)
                for (int k = 0; k < perMod && !bit; ++k)
                    for (xcb_keycode_t *w = wanted; *w != XCB_NO_SYMBOL; ++w)
                        if (codes[mod * perMod + k] == *w && *w != 0)
                            bit = uint16_t(1u << mod);
            std::free(wanted);
            return bit;
        };
        m_numLock = bitOf(x11keys::kNumLock);
        m_alt = bitOf(x11keys::kAltL);
        m_super = bitOf(x11keys::kSuperL);
        std::free(map);
    }
    // A zero would make modifierBits() drop the modifier, and Alt+K would then grab plain K; so
    // Alt falls back to Mod1 and Super to Mod4. Num Lock may stay zero, as lockVariants() then
    // leaves it out.
    if (!m_alt)
        m_alt = XCB_MOD_MASK_1;
    if (!m_super)
        m_super = XCB_MOD_MASK_4;
}

// A symbol can sit on several keys, and all of their keycodes are returned, each once. The list is
// empty when the name is unknown or the layout has no such key, which grab() and keyboardChanged()
// treat as a failure.
QList<xcb_keycode_t> X11ShortcutBackend::keycodesFor(const QString &key) const
{
    QList<xcb_keycode_t> out;
    const xcb_keysym_t sym = x11keys::keysymFor(key);
    if (!sym || !m_symbols)
        return out;
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, sym);
    for (xcb_keycode_t *k = codes; k && *k != XCB_NO_SYMBOL; ++k)
        if (!out.contains(*k))
            out << *k;
    std::free(codes);
    return out;
}

uint16_t X11ShortcutBackend::modifierBits(unsigned modifiers) const
{
    uint16_t bits = 0;
    if (modifiers & Accelerator::Shift)
        bits |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Accelerator::Control)
        bits |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Accelerator::Alt)
        bits |= m_alt;
    if (modifiers & Accelerator::Super)
        bits |= m_super;
    return bits;
}

// A passive grab fires only on an exact modifier state, so each shortcut needs a grab for every
// combination of Caps Lock and Num Lock. With Num Lock on 0x10 these are 0, 0x02, 0x10 and 0x12.
QList<uint16_t> X11ShortcutBackend::lockVariants() const
{
    QList<uint16_t> v{0, XCB_MOD_MASK_LOCK};
    if (m_numLock) {
        v << m_numLock << uint16_t(m_numLock | XCB_MOD_MASK_LOCK);
    }
    return v;
}

// All or nothing: if one combination is refused, the granted ones are released and the first error
// is returned, so a shortcut never works only while Num Lock is off, say.
Result<void> X11ShortcutBackend::grabKeys(const Grab &g, const QString &name)
{
    xcb_connection_t *c = x11::connection();
    const xcb_window_t root = x11::rootWindow();
    struct Sent {
        xcb_keycode_t key;
        uint16_t mods;
        xcb_void_cookie_t cookie;
    };
    QList<Sent> sent;
    // The requests all go out before the first check, which spares waiting for the server after
    // each one. One key with four lock variants makes four grabs.
    for (xcb_keycode_t key : g.keycodes)
        for (uint16_t lock : lockVariants())
            sent.append({key, uint16_t(g.modifiers | lock),
                         xcb_grab_key_checked(c, 0, root, uint16_t(g.modifiers | lock), key, XCB_GRAB_MODE_ASYNC,
                                              XCB_GRAB_MODE_ASYNC)});
    QString error;
    QList<Sent> granted;
    // Checking goes on after an error, because only the granted grabs may be undone below.
    for (const Sent &s : sent) {
        if (xcb_generic_error_t *e = xcb_request_check(c, s.cookie)) {
            if (error.isEmpty())
                error = e->error_code == kBadAccess
                    ? QStringLiteral("%1 is already taken by another program").arg(name)
                    : QStringLiteral("the X server refused to grab %1 (error %2)").arg(name).arg(e->error_code);
            std::free(e);
        } else {
            granted << s;
        }
    }
    if (error.isEmpty())
        return {};
    for (const Sent &s : granted)
        xcb_ungrab_key(c, s.key, root, s.mods);
    xcb_flush(c);
    return fail(error);
}

// Works only while the lock bits are those the grab was made with, since lockVariants() reads the
// current ones. The requests are not flushed here; that is left to the caller.
void X11ShortcutBackend::ungrabKeys(const Grab &g)
{
    xcb_connection_t *c = x11::connection();
    for (xcb_keycode_t key : g.keycodes)
        for (uint16_t lock : lockVariants())
            xcb_ungrab_key(c, key, x11::rootWindow(), uint16_t(g.modifiers | lock));
}

Result<void> X11ShortcutBackend::grab(const Accelerator &accelerator)
{
    const QString name = accelerator.toString();
    Grab g;
    g.keycodes = keycodesFor(accelerator.key);
    if (g.keycodes.isEmpty())
        return fail(QStringLiteral("the keyboard has no key for %1").arg(name));
    g.modifiers = modifierBits(accelerator.modifiers);
    // From here on the earlier registration is gone, even if the new grab fails. A key missing
    // from the layout returns above and leaves it as it was.
    if (auto old = m_grabs.constFind(accelerator); old != m_grabs.constEnd() && old->active)
        ungrabKeys(*old);
    m_grabs.remove(accelerator);
    if (auto ok = grabKeys(g, name); !ok)
        return ok;
    g.active = true;
    m_grabs.insert(accelerator, g);
    return {};
}

// An entry without an active grab has nothing to undo but must still go, or a later mapping change
// would grab it again. Clearing the broken mark lets the shortcut warn anew if it is registered
// again.
void X11ShortcutBackend::release(const Accelerator &accelerator)
{
    const auto it = m_grabs.constFind(accelerator);
    if (it == m_grabs.constEnd())
        return;
    if (it->active) {
        ungrabKeys(*it);
        xcb_flush(x11::connection());
    }
    m_grabs.erase(it);
    m_reportedBroken.remove(accelerator);
}

void X11ShortcutBackend::keyboardChanged()
{
    // Ungrab with the old lock bits, then look at the new mapping.
    QHash<Accelerator, Grab> before = m_grabs;
    const QList<uint16_t> oldVariants = lockVariants();
    const uint16_t oldAlt = m_alt, oldSuper = m_super, oldNum = m_numLock;
    loadKeyboard();
    const bool modsMoved = oldAlt != m_alt || oldSuper != m_super || oldNum != m_numLock;
    xcb_connection_t *c = x11::connection();
    // Walks the copy because m_grabs is rewritten inside the loop.
    for (auto it = before.begin(); it != before.end(); ++it) {
        Grab fresh;
        fresh.keycodes = keycodesFor(it.key().key);
        fresh.modifiers = modifierBits(it.key().modifiers);
        // A grab whose keycodes and bits are unchanged stays in place, so it is never briefly free
        // for another program to take. Inactive entries do not pass this test and are tried again
        // at every change.
        if (!modsMoved && it->active && fresh.keycodes == it->keycodes && fresh.modifiers == it->modifiers)
            continue;
        if (it->active)
            for (xcb_keycode_t key : it->keycodes)
                for (uint16_t lock : oldVariants)
                    xcb_ungrab_key(c, key, x11::rootWindow(), uint16_t(it->modifiers | lock));
        // The shortcut stays registered (a later mapping may bring its key back), but the
        // user should learn why it stopped working: once, not for every layout that comes and
        // goes (a virtual keyboard brings a layout of its own each time it types).
        const bool firstReport = !m_reportedBroken.contains(it.key());
        if (fresh.keycodes.isEmpty()) {
            if (firstReport)
                qWarning("global shortcut %s no longer works: no key of the new keyboard layout produces it",
                         qPrintable(it.key().toString()));
            m_reportedBroken.insert(it.key());
        } else if (auto grabbed = grabKeys(fresh, it.key().toString()); !grabbed) {
            if (firstReport)
                qWarning("global shortcut %s no longer works: %s", qPrintable(it.key().toString()),
                         qPrintable(grabbed.error()));
            m_reportedBroken.insert(it.key());
        } else {
            // The broken mark stays after a successful regrab, so a shortcut that breaks again
            // with a later layout gives no second warning; release() removes it.
            fresh.active = true;
        }
        m_grabs.insert(it.key(), fresh);
    }
    xcb_flush(c);
    // A key whose release goes unseen across the change would otherwise have its next press taken
    // for auto-repeat.
    m_down.clear();
    Q_EMIT keyboardReloaded();
}

// Returns true only for the press of a grabbed shortcut, which keeps it from Qt. Mapping changes
// and key releases are noted here but still passed on, as Qt needs them too.
bool X11ShortcutBackend::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // The cast below holds only for xcb events; other platforms pass other message types through
    // the same filter.
    if (eventType != "xcb_generic_event_t")
        return false;
    auto *ev = static_cast<xcb_generic_event_t *>(message);
    const uint8_t type = ev->response_type & 0x7f;

    if (type == XCB_MAPPING_NOTIFY) {
        auto *m = reinterpret_cast<xcb_mapping_notify_event_t *>(ev);
        // A new order of the mouse buttons moves no key.
        if (m->request != XCB_MAPPING_POINTER)
            keyboardChanged();
        return false;
    }
    // XKB sends its events under a single code, so the kind has to be read from the event itself.
    // Without XKB the stored code is zero and must not be compared.
    if (m_xkbFirstEvent && type == m_xkbFirstEvent) {
        const uint8_t xkbType = ev->pad0; // the XKB event's own type
        if (xkbType == kXkbNewKeyboardNotify || xkbType == kXkbMapNotify)
            keyboardChanged();
        return false;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    auto *key = reinterpret_cast<xcb_key_press_event_t *>(ev);
    if (type == XCB_KEY_RELEASE) {
        // Whichever window it is reported to, the key is up again.
        m_down.remove(key->detail);
        return false;
    }
    // The grabs sit on the root window with owner_events off, so their presses name the root as
    // event window; others belong to ordinary typing.
    if (key->event != x11::rootWindow())
        return false;
    const uint16_t relevant = kRelevantCore | m_alt | m_super;
    // Reduces every grabbed lock variant to the one stored value: Control with Num Lock on 0x10
    // arrives as 0x14 and becomes 0x04.
    const uint16_t state = key->state & relevant;
    for (auto it = m_grabs.constBegin(); it != m_grabs.constEnd(); ++it) {
        if (!it->active || !it->keycodes.contains(key->detail) || it->modifiers != state)
            continue;
        if (m_down.contains(key->detail))
            return true; // auto-repeat of a held shortcut
        m_down.insert(key->detail);
        // Reported from the event loop, not from inside the filter: Qt hands the pointer and
        // focus events read in the same batch as this press to the windows only after the
        // batch, so a handler run now would see the state before input the user gave
        // earlier (a move over a panel just before the shortcut would be handled after it).
        const Accelerator acc = it.key();
        // The accelerator is captured by value, since its entry may have been released before the
        // queued call runs. With this object as context, Qt drops the call if the object is
        // destroyed first.
        QMetaObject::invokeMethod(
            this, [this, acc] { Q_EMIT pressed(acc); }, Qt::QueuedConnection);
        return true;
    }
    return false;
}

// The order of the tests matters: a native Wayland run has to be caught before the last line, as
// the X11 backend's constructor already uses the X connection. A Wayland session without the
// portal that does not run natively still gets X11 grabs.
std::unique_ptr<ShortcutBackend> createShortcutBackend()
{
    // In a Wayland session X11 grabs only see keys typed into Xwayland windows: the desktop
    // portal binds them for every window where the desktop offers it.
    if (isWaylandSession() && PortalShortcutBackend::available(QDBusConnection::sessionBus())) {
        std::fprintf(stderr, "global shortcuts: through the desktop portal\n");
        return std::make_unique<PortalShortcutBackend>(QDBusConnection::sessionBus());
    }
    // Without X nothing can be grabbed: the desktop's own bindings run wordlark-cli.
    if (nativeWaylandRun())
        return std::make_unique<DesktopBindingShortcutBackend>();
    return std::make_unique<X11ShortcutBackend>();
}

} // namespace wl
