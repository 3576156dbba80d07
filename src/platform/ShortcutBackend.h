#pragma once

#include "core/Result.h"
#include "platform/Accelerator.h"

#include <QObject>

#include <memory>

namespace wl {

// System-wide key grabs. A grab is the whole combination whatever the state of Caps Lock and
// Num Lock; presses are matched on Shift, Control, Alt and Super only.
// Thread: UI thread only; pressed() is emitted there.
class ShortcutBackend : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ShortcutBackend() override = default;

    // Claims `accelerator` for this process. Fails, holding nothing, when the system refuses
    // (another program holds the combination) or the keyboard has no such key.
    virtual Result<void> grab(const Accelerator &accelerator) = 0;
    // Gives a grabbed combination back. Releasing one that is not held does nothing.
    virtual void release(const Accelerator &accelerator) = 0;

Q_SIGNALS:
    // A grabbed combination was pressed (once per press, not for key repeat).
    void pressed(const wl::Accelerator &accelerator);
    // The keyboard mapping changed and every grab has followed it (grabbed again on the new
    // keys, or reported as no longer working). Backends without mappings never emit it.
    void keyboardReloaded();
};

// The platform's key grabs. Construct on the UI thread with the GUI application running.
std::unique_ptr<ShortcutBackend> createShortcutBackend();

} // namespace wl
