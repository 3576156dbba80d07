#include "core/DataFiles.h"
#include "platform/DesktopSession.h"
#include "platform/SystemBackends.h"
#include "platform/wayland/WaylandBackends.h"
#include "platform/wayland/WaylandKeyTyper.h"
#include "platform/wayland/WaylandSelectionBackend.h"
#include "platform/x11/X11KeyTyper.h"
#include "platform/x11/X11SelectionBackend.h"

#include <cstdio>

#include <QFile>

#include <xcb/xcb.h>

namespace wl {

namespace {

// The help on capture under Linux, installed beside the dictionary: the About page's section
// when the About page has one, else the page of its own. Empty when neither is installed.
QUrl captureHelpPage()
{
    const QString section = QStringLiteral("capture-on-linux");
    const QString about = findDataFile(QStringLiteral("about.html"));
    QFile file(about);
    if (!about.isEmpty() && file.open(QIODevice::ReadOnly)
        && file.readAll().contains(QByteArray("id=\"") + section.toLatin1() + '"')) {
        QUrl page = QUrl::fromLocalFile(about);
        page.setFragment(section);
        return page;
    }
    const QString own = findDataFile(section + QStringLiteral(".html"));
    return own.isEmpty() ? QUrl() : QUrl::fromLocalFile(own);
}

} // namespace

bool xServerReachable()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const bool ok = c && xcb_connection_has_error(c) == 0;
    if (c)
        xcb_disconnect(c);
    return ok;
}

// In a Wayland session every capability the compositor serves is taken from it; the X11
// backends (through Xwayland) serve the rest.
std::unique_ptr<SelectionBackend> createSelectionBackend()
{
    if (isWaylandSession() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        // Without data control the Wayland backend answers "not trusted": no application's
        // selection can be read, not even through Xwayland, which sees only its own windows.
        auto backend = std::make_unique<WaylandSelectionBackend>();
        backend->setPermissionHelp(captureHelpPage());
        return backend;
    }
    auto backend = std::make_unique<X11SelectionBackend>();
    backend->setPermissionHelp(captureHelpPage());
    return backend;
}

std::unique_ptr<KeyTyper> createKeyTyper()
{
    if (isWaylandSession() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return std::make_unique<WaylandKeyTyper>(std::make_unique<X11KeyTyper>());
    return std::make_unique<X11KeyTyper>();
}

} // namespace wl
