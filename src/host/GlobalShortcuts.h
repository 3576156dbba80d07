#pragma once

#include "assistant/ShortcutFacility.h"
#include "core/Result.h"
#include "platform/Accelerator.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace wl {

class ShortcutBackend;

// The window shell's global-shortcut facility: register an accelerator string with a
// handler, unregister it. Registering a combination that is already registered fails, as
// does unregistering one that is not; a combination the system refuses fails to register and
// is not held. Accelerators are compared by meaning ("Shift+CmdOrCtrl+Space" and
// "shift+control+space" are the same combination).
// Thread: UI thread; handlers run there, one per press.
class GlobalShortcuts : public QObject, public ShortcutFacility
{
    Q_OBJECT
public:
    explicit GlobalShortcuts(ShortcutBackend &backend, QObject *parent = nullptr);

    Result<void> registerShortcut(const QString &accelerator, Handler handler) override;
    Result<void> unregisterShortcut(const QString &accelerator) override;
    bool isRegistered(const QString &accelerator) const;

private:
    void onPressed(const Accelerator &accelerator);

    ShortcutBackend &m_backend;
    QHash<Accelerator, Handler> m_handlers;
};

} // namespace wl
