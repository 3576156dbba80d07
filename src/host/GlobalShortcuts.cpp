/*
 * Keeps one handler for each parsed accelerator and holds the matching grab in the system backend.
 * Text is parsed first, so different spellings of a combination share one entry. The backend's
 * press signal leads to a lookup in the same table and a call of the handler found.
 */
#include "host/GlobalShortcuts.h"

#include "platform/ShortcutBackend.h"

namespace wl {

GlobalShortcuts::GlobalShortcuts(ShortcutBackend &backend, QObject *parent)
    : QObject(parent)
    , m_backend(backend)
{
    connect(&m_backend, &ShortcutBackend::pressed, this, &GlobalShortcuts::onPressed);
}

Result<void> GlobalShortcuts::registerShortcut(const QString &accelerator, Handler handler)
{
    auto parsed = Accelerator::parse(accelerator);
    if (!parsed)
        return fail(parsed.error());
    if (m_handlers.contains(*parsed))
        return fail(QStringLiteral("shortcut %1 is already registered").arg(accelerator));
    // Grab before storing, so a refused combination leaves no entry behind and can be tried again.
    if (auto ok = m_backend.grab(*parsed); !ok)
        return fail(ok.error());
    m_handlers.insert(*parsed, std::move(handler));
    return {};
}

Result<void> GlobalShortcuts::unregisterShortcut(const QString &accelerator)
{
    auto parsed = Accelerator::parse(accelerator);
    if (!parsed)
        return fail(parsed.error());
    // remove() reports whether an entry existed, so only a combination registered here is
    // released.
    if (!m_handlers.remove(*parsed))
        return fail(QStringLiteral("shortcut %1 is not registered").arg(accelerator));
    m_backend.release(*parsed);
    return {};
}

bool GlobalShortcuts::isRegistered(const QString &accelerator) const
{
    auto parsed = Accelerator::parse(accelerator);
    return parsed && m_handlers.contains(*parsed);
}

void GlobalShortcuts::onPressed(const Accelerator &accelerator)
{
    const auto it = m_handlers.constFind(accelerator);
    if (it == m_handlers.constEnd())
        return;
    Handler h = *it; // the handler may unregister itself
    h();
}

} // namespace wl
