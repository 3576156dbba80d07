/*
 * Gets the user's selected text on a Wayland desktop, either by reading the primary selection or
 * by pressing the copy key and reading the clipboard. Each query opens its own WaylandClient and
 * drops it on return, so only the timing, the help page and the clipboard keeper carry over
 * between calls. The copy way depends on its order: choose the key, check what is needed to press
 * it, save the clipboard, note its change count, press, wait, read, restore.
 */
#include "platform/wayland/WaylandSelectionBackend.h"

#include "platform/wayland/WaylandClient.h"
#include "platform/wayland/WaylandDataControl.h"
#include "platform/wayland/WaylandTools.h"
#include "platform/x11/TerminalCopyKeys.h"

#include <QProcess>

namespace wl {

WaylandSelectionBackend::WaylandSelectionBackend()
    : WaylandSelectionBackend(Timing{})
{
}

WaylandSelectionBackend::WaylandSelectionBackend(Timing timing)
    : m_timing(timing)
{
}

bool WaylandSelectionBackend::isTrusted()
{
    // The checks stop at the first one that fails, so `*client` is not touched without a
    // connection.
    auto client = WaylandClient::open();
    return client && (*client)->dataControl() && (*client)->seat();
}

Result<QString> WaylandSelectionBackend::frontmostApplication()
{
    auto client = WaylandClient::open();
    if (!client)
        return fail(client.error());
    return (*client)->activeAppId();
}

Result<QString> WaylandSelectionBackend::readSelectedText(const QString &)
{
    auto client = WaylandClient::open();
    if (!client)
        return fail(client.error());
    // The data control is built on `**client`, so it is declared after it and therefore destroyed
    // before it.
    auto dc = WaylandDataControl::create(**client);
    if (!dc)
        return fail(dc.error());
    if (!(*dc)->hasPrimary())
        return fail(QStringLiteral("this compositor's data control has no primary selection"));
    return (*dc)->readText((*dc)->primary(), QDeadlineTimer(m_timing.transfer));
}

Result<QString> WaylandSelectionBackend::copySelectedText(const QString &app)
{
    // Chosen before anything is opened or pressed: "xterm" fails here with the clipboard
    // untouched, while "kitty" goes on with Control+Shift+C.
    const CopyKey key = copyKeyForWindowClass(app);
    if (key == CopyKey::None)
        return fail(QStringLiteral("this terminal has no copy key; only its selection can be read"));
    if (!WaylandTool::available(QStringLiteral("wtype")))
        return fail(QStringLiteral("the copy key needs wtype (Debian package: wtype)"));
    auto client = WaylandClient::open();
    if (!client)
        return fail(client.error());
    if (!(*client)->offers(QStringLiteral("zwp_virtual_keyboard_manager_v1")))
        return fail(QStringLiteral("this compositor offers no virtual keyboard to press the copy key with"));
    auto opened = WaylandDataControl::create(**client);
    if (!opened)
        return fail(opened.error());
    WaylandDataControl &dc = **opened;

    // Keep everything the clipboard holds now.
    WaylandSavedClipboard saved = dc.save(dc.clipboard(), QDeadlineTimer(m_timing.transfer));
    const quint64 before = dc.clipboardChanges();

    // wtype holds a modifier down with -M and lets it go with -m. Control+Shift+C becomes `-M ctrl
    // -M shift -k c -m shift -m ctrl`, the releases mirroring the presses; a modifier left out of
    // the releases would not be let go explicitly.
    QStringList args{QStringLiteral("-M"), QStringLiteral("ctrl")};
    if (key == CopyKey::ControlShiftC)
        args << QStringLiteral("-M") << QStringLiteral("shift");
    args << QStringLiteral("-k") << QStringLiteral("c");
    if (key == CopyKey::ControlShiftC)
        args << QStringLiteral("-m") << QStringLiteral("shift");
    args << QStringLiteral("-m") << QStringLiteral("ctrl");
    if (Result<void> sent = WaylandTool::run(QStringLiteral("wtype"), args, m_timing.keys); !sent)
        return fail(sent.error());

    // A changed count is not enough by itself: without an offer there would be nothing to read.
    const bool changed = (*client)->dispatchUntil(
        [&] { return dc.clipboardChanges() != before && dc.clipboard().offer; }, QDeadlineTimer(m_timing.copyWait));
    if (!changed)
        return QString(); // nothing was copied; the clipboard was not touched

    Result<QString> text = dc.readText(dc.clipboard(), QDeadlineTimer(m_timing.transfer));
    // Whatever the text turned out to be, the previous contents go back. A failed restore
    // cannot be undone here; the text read is still the answer.
    (void)m_keeper.restore(std::move(saved));
    if (!text)
        return fail(text.error());
    // A copy of nothing but white space comes back empty, which the caller cannot tell from
    // "nothing was copied".
    return text->trimmed();
}

void WaylandSelectionBackend::openPermissionSettings()
{
    // The encoded form keeps the address in one piece: a space in the path is passed as %20.
    if (m_help.isValid())
        QProcess::startDetached(QStringLiteral("xdg-open"), {m_help.toString(QUrl::FullyEncoded)});
}

} // namespace wl
