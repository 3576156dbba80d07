#include "bridge/PasteBack.h"

#include "bridge/Graphemes.h"
#include "platform/KeyTyper.h"

namespace wl {

PasteBack::PasteBack(KeyTyper &typer)
    : m_typer(typer)
{
}

Result<void> PasteBack::paste(const QString &text)
{
    const QStringList clusters = splitGraphemes(text);
    if (clusters.isEmpty())
        return {};
    return m_typer.typeClusters(clusters);
}

} // namespace wl
