#include "bridge/SelectionCapture.h"

#include "platform/SelectionBackend.h"

namespace wl {

SelectionCapture::SelectionCapture(SelectionBackend &backend)
    : m_backend(backend)
    , m_reader(backend)
{
}

Result<QString> SelectionCapture::copy()
{
    if (!m_backend.isTrusted())
        return fail(QStringLiteral("app is not trusted"));
    // Reader failures are an empty selection to the caller.
    return m_reader.read().value_or(QString());
}

void SelectionCapture::openAccessibility()
{
    m_backend.openPermissionSettings();
}

} // namespace wl
