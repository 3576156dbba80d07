// Process entry of the Wordlark tray application. Takes no arguments.
//
// One instance per session: a second start finds the first on the session bus, asks it to
// show its launcher and ends with status 0.
#include "app/Application.h"
#include "app/RemoteControl.h"
#include "app/WaylandSession.h"
#include "host/Host.h"
#include "platform/wayland/PortalShortcutBackend.h"

#include <QApplication>

namespace {

// Asks the running instance to show its launcher. True when this start is done: the launcher
// is shown (`status` 0), or the instance did not answer (`status` 1). False when the instance
// has ended in the meantime, so this start goes on.
bool showRunningInstance(int &status)
{
    const wl::RemoteCallOutcome shown = wl::callRemoteInstance(QStringLiteral("Show"));
    if (shown.kind == wl::RemoteCallOutcome::NotRunning)
        return false;
    if (shown.kind == wl::RemoteCallOutcome::Done) {
        qInfo("Wordlark is already running: its launcher is shown");
        status = 0;
    } else {
        qWarning("Wordlark is already running but did not answer: %s", qPrintable(shown.message));
        status = 1;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    wl::WaylandSession::choosePlatform();
    QApplication app(argc, argv); // widgets: the tray menu
    int status = 0;
    if (wl::remoteInstanceRunning() && showRunningInstance(status))
        return status;

    wl::Application wordlark;
    if (!wordlark.start())
        qFatal("error while running the Wordlark application");
    QString why;
    switch (wordlark.claimRemoteControl(&why)) {
    case wl::RemoteControl::Claim::Owned: break;
    case wl::RemoteControl::Claim::TakenByOther:
        // Another start won the race for the name after our check.
        if (showRunningInstance(status))
            return status;
        qWarning("another Wordlark took the session bus name and ended: wordlark-cli cannot reach this instance");
        break;
    case wl::RemoteControl::Claim::NoBus:
        qWarning("no session bus (%s): wordlark-cli cannot reach this instance, and a second start "
                 "will not find it",
                 qPrintable(why));
        break;
    }
    // Where the desktop's portal binds the shortcuts they work in every window: nothing to tell.
    wl::WaylandSession::showNoticeOnce(wordlark.host().settingsStore(),
                                       wl::WaylandSession::detected()
                                           && !wl::PortalShortcutBackend::available(QDBusConnection::sessionBus()));
    return app.exec();
}
