#pragma once

#include "platform/ShortcutBackend.h"

#include <QSet>
#include <QStringList>

namespace wl {

// Grabs that only record: calls() lists "grab(<accelerator>)" and "release(<accelerator>)"
// in order (canonical accelerator text). refuse() makes later grabs of one combination fail
// as if another program held it; press() reports a press of a held combination.
// Thread: UI thread only.
class FakeShortcutBackend : public ShortcutBackend
{
    Q_OBJECT
public:
    using ShortcutBackend::ShortcutBackend;

    Result<void> grab(const Accelerator &accelerator) override;
    void release(const Accelerator &accelerator) override;

    void refuse(const Accelerator &accelerator) { m_refused.insert(accelerator); }
    // Emits pressed() when the combination is held; returns whether it was.
    bool press(const Accelerator &accelerator);

    const QStringList &calls() const { return m_calls; }
    QSet<Accelerator> held() const { return m_held; }

private:
    QStringList m_calls;
    QSet<Accelerator> m_held;
    QSet<Accelerator> m_refused;
};

} // namespace wl
