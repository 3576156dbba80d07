/*
 * Returns the reader's text cut to kMaxChars, after a trust check that keeps the reader idle when
 * it fails.
 */
#include "bridge/SelectionCapture.h"

#include "bridge/Graphemes.h"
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
    QString text = m_reader.read().value_or(QString());
    text.truncate(graphemePrefixLength(text, kMaxChars));
    // truncate() keeps the allocation made for the full text; squeeze() gives the excess back.
    text.squeeze();
    return text;
}

void SelectionCapture::openAccessibility()
{
    m_backend.openPermissionSettings();
}

} // namespace wl
