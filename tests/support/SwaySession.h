#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace wl::test {

class ReceiverProcess;

// Helpers for the tests that drive the whole application in a Wayland session the way a user
// and the desktop do: programs run while the event loop turns (the application answers them).
// Thread: UI thread.

// Runs a program; its standard output, or std::nullopt when it could not start, took longer
// than 15 s or failed (its error output is logged).
std::optional<QByteArray> run(const QString &program, const QStringList &args);
// Runs `wordlark-cli ACTION`, as a desktop binding runs it.
bool cli(const QString &action);
// Keys through the compositor's virtual keyboard (wtype), as the user's keyboard sends them.
bool keys(const QStringList &wtypeArgs);
// Every format of the clipboard and its bytes, as wl-paste reads them.
QMap<QString, QByteArray> clipboardContents();
// The native text field holds `text` with `selected` selected and offered as the primary
// selection (as a mouse selection offers it), and has the keyboard.
bool selectInField(ReceiverProcess &field, const QString &text, const QString &selected);

} // namespace wl::test
