#include "platform/SystemBackends.h"
#include "engine/DictionaryLocation.h"
#include "platform/x11/X11KeyTyper.h"
#include "platform/x11/X11SelectionBackend.h"

namespace wl {

std::unique_ptr<SelectionBackend> createSelectionBackend()
{
    auto backend = std::make_unique<X11SelectionBackend>();
    // The help on capture under Linux: a section of the About page installed beside the
    // dictionary.
    const QString about = findDataFile(QStringLiteral("about.html"));
    if (!about.isEmpty()) {
        QUrl page = QUrl::fromLocalFile(about);
        page.setFragment(QStringLiteral("capture-on-linux"));
        backend->setPermissionHelp(page);
    }
    return backend;
}

std::unique_ptr<KeyTyper> createKeyTyper()
{
    return std::make_unique<X11KeyTyper>();
}

} // namespace wl
