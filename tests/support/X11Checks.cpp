/*
 * Looks at windows through the application's own X connection and drives the server with
 * command-line tools. The two questions about a QWindow, focus and visibility, take another path
 * in a native Wayland run, where sway or Qt itself gives the answer. topLevelOf supplies the kind
 * of id that stackIndex expects, because a window manager may have put the client window inside a
 * frame.
 */
#include "support/X11Checks.h"

#include "platform/DesktopSession.h"
#include "platform/wayland/SwayIpc.h"
#include "platform/x11/X11QtConnection.h"

#include <QDir>
#include <QProcess>
#include <QWindow>

#include <cstdlib>
#include <unistd.h>

namespace wl::test {

namespace {

// Blocks for up to 10 s without turning the event loop, so the application cannot react until the
// program has ended. A program that does not start also gives false.
bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

bool xdotool(const QStringList &args)
{
    return run(QStringLiteral("xdotool"), args);
}

bool clickAt(QPoint p)
{
    // One xdotool call does both steps, so the click follows the move directly.
    return xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

void screenshot(const QString &name)
{
    QDir().mkpath(QStringLiteral(WORDLARK_BINARY_DIR "/screenshots"));
    // The result is dropped: a failed capture does not fail the test.
    run(QStringLiteral("import"),
        {QStringLiteral("-window"), QStringLiteral("root"),
         QStringLiteral(WORDLARK_BINARY_DIR "/screenshots/%1.png").arg(name)});
}

uint32_t idOf(QWindow *window)
{
    return uint32_t(window->winId());
}

uint32_t topLevelOf(uint32_t w)
{
    // Climbs until the parent is the root. For a client C in a frame F, the first step moves from
    // C to F and the second returns F.
    const xcb_window_t root = x11::rootWindow();
    while (w != XCB_WINDOW_NONE) {
        const xcb_window_t parent = x11::parentOf(w);
        if (parent == root)
            return w;
        w = parent;
    }
    return XCB_WINDOW_NONE;
}

int stackIndex(uint32_t topLevel)
{
    xcb_connection_t *c = x11::connection();
    auto *tree = xcb_query_tree_reply(c, xcb_query_tree(c, x11::rootWindow()), nullptr);
    if (!tree)
        return -1;
    // The children come in stacking order, bottom first, and lie inside the reply, so it is freed
    // after the loop.
    const xcb_window_t *kids = xcb_query_tree_children(tree);
    int index = -1;
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
        if (kids[i] == topLevel)
            index = i;
    std::free(tree);
    return index;
}

bool focusIn(QWindow *window)
{
    // Natively on sway: the compositor's own word on which window has the keyboard.
    if (nativeWaylandRun()) {
        const std::optional<SwayFocusedWindow> focused = swayFocusedWindow();
        // The pid alone would match any window of this process, so the title has to agree as well.
        return focused && focused->pid == qint64(::getpid()) && focused->name == window->title();
    }
    const xcb_window_t f = x11::inputFocus();
    // The focus values 0 (None) and 1 (PointerRoot) are not windows.
    return f > 1 && x11::isInside(f, idOf(window));
}

bool viewable(QWindow *window)
{
    if (nativeWaylandRun())
        return window->isVisible() && window->isExposed();
    return x11::isViewable(idOf(window));
}

} // namespace wl::test
