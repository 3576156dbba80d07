#pragma once

#include "core/Result.h"

#include <QString>

#include <functional>
#include <memory>

namespace wl {

// Launch at login through one per-user entry file that the system reads at login: an XDG
// autostart entry on Linux, a launch agent property list on macOS. Present file = enabled.
// Thread: any; no lock (the operations work on the file system directly).
class LaunchAtLogin
{
public:
    // Content of the entry for an executable path.
    using EntryText = std::function<QByteArray(const QString &executable)>;

    // `entryFile`: where the entry lives; `executable`: the program the entry starts, taken once
    // at start-up.
    LaunchAtLogin(QString entryFile, QString executable, EntryText text);

    QString entryFile() const { return m_entryFile; }
    QString executable() const { return m_executable; }

    // Writes the entry (creating its folder). Fails with "app path does not exist",
    // "app path is not absolute path" or the I/O error.
    Result<void> enable() const;
    // Removes the entry if there is one.
    Result<void> disable() const;
    // True exactly when the entry file exists, whatever it holds.
    bool isEnabled() const;

    // Linux: "[Desktop Entry]" with Type, Name, Exec (the quoted path) and Terminal=false.
    static QByteArray desktopEntry(const QString &name, const QString &executable);
    // One Exec argument, quoted and escaped as desktop entry files require.
    static QString desktopExecArgument(const QString &argument);
    // macOS: property list with Label, ProgramArguments [executable], RunAtLoad true.
    static QByteArray launchAgentPlist(const QString &label, const QString &executable);

private:
    QString m_entryFile;
    QString m_executable;
    EntryText m_text;
};

// The platform's launch-at-login entry for product `name` starting `executable`.
std::unique_ptr<LaunchAtLogin> createLaunchAtLogin(const QString &name, const QString &executable);

} // namespace wl
