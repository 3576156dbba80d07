// Process entry of the Wordlark tray application. Takes no arguments.
//
// One instance per session: a second start finds the first on the session bus, asks it to
// show its launcher and ends with status 0.
#include "app/Application.h"
#include "app/RemoteControl.h"
#include "app/WaylandSession.h"
#include "host/Host.h"

#include <QApplication>

namespace {

// Asks the running instance to show its launcher; the exit status of this start.
int showRunningInstance()
{
    const wl::RemoteCallOutcome shown = wl::callRemoteInstance(QStringLiteral("Show"));
    if (shown.kind == wl::RemoteCallOutcome::Done) {
        qInfo("Wordlark is already running: its launcher is shown");
        return 0;
    }
    qWarning("Wordlark is already running but did not answer: %s", qPrintable(shown.message));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    wl::WaylandSession::preferX11();
    QApplication app(argc, argv); // widgets: the tray menu
    if (wl::remoteInstanceRunning())
        return showRunningInstance();

    wl::Application wordlark;
    if (!wordlark.start())
        qFatal("error while running the Wordlark application");
    QString why;
    switch (wordlark.claimRemoteControl(&why)) {
    case wl::RemoteControl::Claim::Owned:
        break;
    case wl::RemoteControl::Claim::TakenByOther:
        // Another start won the race for the name after our check.
        return showRunningInstance();
    case wl::RemoteControl::Claim::NoBus:
        qWarning("no session bus (%s): wordlark-cli cannot reach this instance, and a second start "
                 "will not find it",
                 qPrintable(why));
        break;
    }
    wl::WaylandSession::showNoticeOnce(wordlark.host().settingsStore(), wl::WaylandSession::detected());
    return app.exec();
}
