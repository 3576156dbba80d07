#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace wl::test {

// One of the receiver programs of the real-X11 tests (tests/platform/helpers): started on
// $DISPLAY, waited for until its window has the keyboard focus, driven by command lines.
class ReceiverProcess
{
public:
    // WaylandTextField: the Qt text field as a native Wayland client (app id
    // "wordlark-receiver"), activated through sway's IPC.
    enum class Kind { QtTextField, PlainXlib, WaylandTextField };

    explicit ReceiverProcess(Kind kind, QStringList args = {});
    ~ReceiverProcess();

    // Starts the program; true once it reported its window with the focus (bounded wait).
    bool start();
    quint32 windowId() const { return m_window; }

    // Sends one command line and returns the answer line ("" on timeout).
    QString request(const QString &line);
    // What the receiver holds (Qt field) or has typed so far (Xlib window), as UTF-8 bytes.
    QByteArray text();
    // Polls until text() equals `expected` or `timeoutMs` passes; returns the last text read.
    QByteArray waitForText(const QByteArray &expected, int timeoutMs = 10000);

    // Gives the receiver's window the focus again and waits until it has it.
    bool activate();

private:
    Kind m_kind;
    QStringList m_args;
    QProcess m_process;
    quint32 m_window = 0;
    QByteArray m_buffer;

    QString readLine(int timeoutMs);
};

// The two kinds of application the X tests type into and select from: a Qt text field and a
// plain Xlib window. Starts both; true once both are up.
bool startReceivers(std::unique_ptr<ReceiverProcess> &qtField, std::unique_ptr<ReceiverProcess> &xlibWindow);

// Path of a helper executable built next to the tests.
QString helperPath(const QString &name);

// Has the window manager activate `window` and waits until it has the keyboard focus.
bool activateWindow(quint32 window);
// Has sway focus the window of Wayland app `appId` and waits until it is the active one.
bool activateWaylandApp(const QString &appId);
// The window that _NET_ACTIVE_WINDOW names on $DISPLAY (0 when none).
quint32 activeWindow();

// Clipboard probes through xclip (an independent client).
QStringList clipboardTargets(const QString &selection = QStringLiteral("clipboard"));
QByteArray selectionData(const QString &target, const QString &selection = QStringLiteral("clipboard"));
// Owns `selection` through a background xclip with `text` as its only format.
bool setSelectionWithXclip(const QByteArray &text, const QString &selection = QStringLiteral("clipboard"));
// The owner window of `selection` ("PRIMARY", "CLIPBOARD"), 0 when none.
quint32 selectionOwner(const QByteArray &selection);
// Makes `selection` ownerless.
void clearSelection(const QByteArray &selection);

} // namespace wl::test
