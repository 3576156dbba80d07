/*
 * Translates a subcommand into a bus method, calls it on the running app and turns the outcome
 * into a message and an exit status. Unknown names and extra arguments are refused before the bus
 * is touched.
 */
#include "cli/RemoteCommand.h"

#include "app/RemoteControl.h"

#include <QTextStream>

namespace wl {

QString remoteMethodFor(const QString &subcommand)
{
    static const QList<std::pair<QString, QString>> table = {
        {QStringLiteral("toggle"), QStringLiteral("Toggle")},
        {QStringLiteral("show"), QStringLiteral("Show")},
        {QStringLiteral("pick-translate"), QStringLiteral("PickTranslate")},
        {QStringLiteral("pick-polish"), QStringLiteral("PickPolish")},
        {QStringLiteral("pick-ocr"), QStringLiteral("PickOcr")},
        {QStringLiteral("settings"), QStringLiteral("ShowSettings")},
        {QStringLiteral("quit"), QStringLiteral("Quit")},
    };
    for (const auto &[name, method] : table)
        if (name == subcommand)
            return method;
    // An empty name means "not a subcommand", so no table entry may have an empty method.
    return {};
}

int runRemoteCommand(const QString &subcommand, const QStringList &args)
{
    QTextStream err(stderr);
    const QString method = remoteMethodFor(subcommand);
    // With a known name the usage line repeats it: `toggle x` prints "usage: wordlark-cli toggle
    // (takes no arguments)". An unknown name is shown as ACTION.
    if (method.isEmpty() || !args.isEmpty()) {
        err << "usage: wordlark-cli " << (method.isEmpty() ? QStringLiteral("ACTION") : subcommand)
            << " (takes no arguments)\n";
        return 2;
    }
    const RemoteCallOutcome outcome = callRemoteInstance(method);
    // A missing instance and a missing bus share one status, which a script can tell from the 1 of
    // a failed call.
    switch (outcome.kind) {
    case RemoteCallOutcome::Done: return 0;
    case RemoteCallOutcome::NotRunning:
        err << "wordlark-cli " << subcommand << ": Wordlark is not running (start it with `wordlark`)\n";
        return kRemoteNotRunning;
    case RemoteCallOutcome::NoBus:
        err << "wordlark-cli " << subcommand << ": no session bus to reach Wordlark on (" << outcome.message << ")\n";
        return kRemoteNotRunning;
    case RemoteCallOutcome::Failed: break;
    }
    err << "wordlark-cli " << subcommand << ": Wordlark did not take the action: " << outcome.message << "\n";
    return 1;
}

} // namespace wl
