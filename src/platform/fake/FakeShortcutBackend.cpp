/*
 * Keeps a set of held combinations that grab() fills, release() empties and press() consults
 * before it emits pressed().
 */
#include "platform/fake/FakeShortcutBackend.h"

namespace wl {

Result<void> FakeShortcutBackend::grab(const Accelerator &accelerator)
{
    m_calls << QStringLiteral("grab(%1)").arg(accelerator.toString());
    // The attempt is already logged here, and a refusal leaves m_held untouched, so a combination
    // held before refuse() stays held.
    if (m_refused.contains(accelerator))
        return fail(QStringLiteral("%1 is held by another program").arg(accelerator.toString()));
    m_held.insert(accelerator);
    return {};
}

void FakeShortcutBackend::release(const Accelerator &accelerator)
{
    m_calls << QStringLiteral("release(%1)").arg(accelerator.toString());
    m_held.remove(accelerator);
}

bool FakeShortcutBackend::press(const Accelerator &accelerator)
{
    if (!m_held.contains(accelerator))
        return false;
    Q_EMIT pressed(accelerator);
    return true;
}

} // namespace wl
