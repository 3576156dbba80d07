#pragma once

#include "platform/ShortcutBackend.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>
#include <QSet>

#include <xcb/xcb.h>

struct _XCBKeySymbols;

namespace wl {

// Global shortcuts as passive key grabs on the root window: one grab per key code of the
// accelerator's key × {no lock, Caps Lock, Num Lock, both}. A grab the X server refuses
// (BadAccess: another client holds it) fails the whole registration and leaves nothing
// grabbed. Presses are matched on Shift, Control, Alt and Super only; the key events that
// follow a press, until its key is up, all go to the root window (not to this process's own
// focused window), so a held key's auto-repeat is told from a new press. When the keyboard
// mapping changes, every grab whose key codes or modifier bits changed is made again.
// pressed() is emitted from the event loop once the input events the X server sent before the
// press have reached the windows, never from inside the native event filter.
// Thread: UI thread only; events arrive through Qt's native event filter.
class X11ShortcutBackend : public ShortcutBackend, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit X11ShortcutBackend(QObject *parent = nullptr);
    ~X11ShortcutBackend() override;

    Result<void> grab(const Accelerator &accelerator) override;
    void release(const Accelerator &accelerator) override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Grab {
        QList<xcb_keycode_t> keycodes;
        uint16_t modifiers = 0; // X modifier bits, without the lock bits
        bool active = false;    // false after a remap the server refused
    };

    void loadKeyboard();
    QList<xcb_keycode_t> keycodesFor(const QString &key) const;
    uint16_t modifierBits(unsigned modifiers) const;
    QList<uint16_t> lockVariants() const;
    Result<void> grabKeys(const Grab &g, const QString &name);
    void ungrabKeys(const Grab &g);
    void keyboardChanged();

    _XCBKeySymbols *m_symbols = nullptr;
    uint16_t m_numLock = 0;
    uint16_t m_alt = 0;
    uint16_t m_super = 0;
    uint8_t m_xkbFirstEvent = 0;
    QHash<Accelerator, Grab> m_grabs;
    QSet<Accelerator> m_reportedBroken; // shortcuts already logged as no longer working
    QSet<xcb_keycode_t> m_down;         // grabbed keys currently held, to skip auto-repeat
};

} // namespace wl
