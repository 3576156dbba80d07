#pragma once

#include <QString>
#include <QStringList>

namespace wl {

// `wordlark-cli toggle|show|pick-translate|pick-polish|settings|quit`: runs one action of the
// running Wordlark app over the session bus, as its shortcut or tray item would. Exit 0 when
// the app took it; kRemoteNotRunning, with a message on stderr, when no instance runs (or
// there is no session bus to find one on); 1 when the instance answered with an error or not
// in time; 2 for a usage error. Needs a running QCoreApplication.
inline constexpr int kRemoteNotRunning = 3;

// The bus method a subcommand calls, or empty when `subcommand` is none of them.
QString remoteMethodFor(const QString &subcommand);
int runRemoteCommand(const QString &subcommand, const QStringList &args);

} // namespace wl
