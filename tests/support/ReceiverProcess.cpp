/*
 * Runs helper programs that receive text, and wraps the window focus and selection queries that
 * tests make around them. A ReceiverProcess speaks a line protocol over the helper's standard
 * input and output: start() waits for a "ready" line, then brings the window to the front, and
 * each later request is answered by one line. The free functions use swaymsg, xdotool and xclip to
 * act, and read the display state back until it matches, because those changes take effect
 * asynchronously.
 */
#include "support/ReceiverProcess.h"

#include "platform/wayland/WaylandClient.h"
#include "platform/x11/X11Connection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryFile>
#include <QThread>

namespace wl::test {

QString helperPath(const QString &name)
{
    return QStringLiteral(WORDLARK_BINARY_DIR "/tests/") + name;
}

ReceiverProcess::ReceiverProcess(Kind kind, QStringList args)
    : m_kind(kind)
    , m_args(std::move(args))
{
}

ReceiverProcess::~ReceiverProcess()
{
    // Asks the helper to quit and kills it only if it is still running after three seconds.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.write("quit\n");
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

bool ReceiverProcess::start()
{
    // Standard output carries the protocol, so only the error channel is passed through to the
    // test's own output.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (m_kind == Kind::WaylandTextField) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        m_process.setProcessEnvironment(env);
    }
    m_process.start(helperPath(m_kind == Kind::PlainXlib ? QStringLiteral("wordlark_xlib_receiver")
                                                         : QStringLiteral("wordlark_qt_receiver")),
                    m_args);
    if (!m_process.waitForStarted(10000))
        return false;
    const QString ready = readLine(20000);
    if (!ready.startsWith(QLatin1String("ready ")))
        return false;
    // "ready 4194305" gives window 4194305; text that is not a number gives 0.
    m_window = ready.mid(6).toUInt();
    return activate();
}

// Returns the next line without its line break, or a null string on timeout or once the helper has
// stopped. Bytes after the line break stay in m_buffer for the next call.
QString ReceiverProcess::readLine(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const int nl = m_buffer.indexOf('\n');
        if (nl >= 0) {
            const QString line = QString::fromUtf8(m_buffer.left(nl));
            m_buffer.remove(0, nl + 1);
            return line;
        }
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return QString();
        // Waits in slices of 1 to 50 ms: 20000 ms left gives 50, 30 gives 30, 0 gives 1. Between
        // slices processEvents lets this process serve its own windows and clipboard, which the
        // helper may be waiting for.
        if (m_process.waitForReadyRead(int(std::min<qint64>(50, std::max<qint64>(1, deadline.remainingTime())))))
            m_buffer += m_process.readAllStandardOutput();
        QCoreApplication::processEvents();
    }
}

// Answers carry no identifier; they are matched to requests by order alone, so each request must
// read its line before the next is sent.
QString ReceiverProcess::request(const QString &line)
{
    m_process.write(line.toUtf8() + '\n');
    m_process.waitForBytesWritten(3000);
    return readLine(10000);
}

QByteArray ReceiverProcess::text()
{
    const QString answer = request(QStringLiteral("text"));
    // Base64 keeps line breaks in the text from splitting the answer: "text YWJj" decodes to
    // "abc". An empty field gives an empty array, distinct from the "<no answer>" marker.
    return answer.startsWith(QLatin1String("text ")) ? QByteArray::fromBase64(answer.mid(5).toLatin1())
                                                     : QByteArray("<no answer>");
}

// Returns the last text seen, matching or not, so the caller can compare it and show the
// difference. The field is read at least once, even with a timeout of 0.
QByteArray ReceiverProcess::waitForText(const QByteArray &expected, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QByteArray got = text();
    while (got != expected && !deadline.hasExpired()) {
        QThread::msleep(20);
        got = text();
    }
    return got;
}

bool ReceiverProcess::activate()
{
    if (m_kind == Kind::WaylandTextField)
        return activateWaylandApp(QStringLiteral("wordlark-receiver"));
    return activateWindow(m_window);
}

bool activateWaylandApp(const QString &appId)
{
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        QProcess swaymsg;
        swaymsg.setStandardOutputFile(QProcess::nullDevice());
        swaymsg.start(QStringLiteral("swaymsg"), {QStringLiteral("[app_id=\"%1\"] focus").arg(appId)});
        swaymsg.waitForFinished(5000);
        // Polls 25 times at 20 ms, about half a second, before sending the focus request again;
        // the first request may come before the window exists.
        for (int i = 0; i < 25; ++i) {
            if (auto c = WaylandClient::open()) {
                if ((*c)->activeAppId().value_or(QString()) == appId)
                    return true;
            }
            QThread::msleep(20);
        }
    }
    return false;
}

bool activateWindow(quint32 window)
{
    // Asked as a pager would (source 2), which window managers obey; asked again until the
    // window manager is ready for it.
    QDeadlineTimer deadline(15000);
    auto x = X11Connection::open();
    if (!x)
        return false;
    while (!deadline.hasExpired()) {
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(window)});
        for (int i = 0; i < 25; ++i) {
            XcbPtr<xcb_get_input_focus_reply_t> f(
                xcb_get_input_focus_reply((*x)->c(), xcb_get_input_focus((*x)->c()), nullptr));
            // Both must agree: the window manager publishes the active window, while the X
            // server's input focus decides where keys go, and the two can change at different
            // moments. A missing reply counts as not yet.
            if (activeWindow() == window && f && f->focus == window)
                return true;
            QThread::msleep(20);
        }
    }
    return false;
}

quint32 activeWindow()
{
    auto x = X11Connection::open();
    // 0 also stands for a failed connection, so it cannot be told apart from having no active
    // window.
    return x ? (*x)->readWindowProperty((*x)->root(), (*x)->atom("_NET_ACTIVE_WINDOW")) : 0;
}

QStringList clipboardTargets(const QString &selection)
{
    QProcess p;
    // TARGETS is the standard X11 request for the list of formats the selection owner offers;
    // xclip prints one per line.
    p.start(QStringLiteral("xclip"), {"-selection", selection, "-o", "-t", "TARGETS"});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

QByteArray selectionData(const QString &target, const QString &selection)
{
    QProcess p;
    p.start(QStringLiteral("xclip"), {"-selection", selection, "-o", "-t", target});
    // This wait runs no event loop. If this process owns the selection, call from another thread
    // while the GUI thread processes events, or the owner cannot answer xclip.
    p.waitForFinished(10000);
    // The marker separates a failed conversion from a selection that is really empty.
    return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray("<refused>");
}

bool setSelectionWithXclip(const QByteArray &text, const QString &selection)
{
    QTemporaryFile file;
    if (!file.open())
        return false;
    file.write(text);
    // xclip opens the file by name in another process, so buffered bytes must be written out
    // first.
    file.flush();
    QProcess p;
    // The background child inherits these outputs; pipes to this process would stay open as long
    // as it serves the selection.
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(QStringLiteral("xclip"), {"-selection", selection, "-i", file.fileName()});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return false;
    // xclip serves from a background child; wait until that child owns the selection.
    const QByteArray name = selection.toUpper().toLatin1();
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        // An owner alone could still be the previous one, so the contents are compared too. The
        // owner query needs the atom name in upper case, "PRIMARY" for "primary".
        if (selectionOwner(name) != 0 && selectionData(QStringLiteral("UTF8_STRING"), selection) == text)
            return true;
        QThread::msleep(20);
    }
    return false;
}

quint32 selectionOwner(const QByteArray &selection)
{
    auto x = X11Connection::open();
    if (!x)
        return 0;
    xcb_connection_t *c = (*x)->c();
    XcbPtr<xcb_get_selection_owner_reply_t> r(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, (*x)->atom(selection)), nullptr));
    // 0 means no owner, no reply or no connection.
    return r ? r->owner : 0;
}

void clearSelection(const QByteArray &selection)
{
    auto x = X11Connection::open();
    if (!x)
        return;
    // Setting the owner to none drops the selection whoever holds it. xcb buffers requests, hence
    // the sync before the connection goes out of scope.
    xcb_set_selection_owner((*x)->c(), XCB_NONE, (*x)->atom(selection), XCB_CURRENT_TIME);
    (*x)->sync();
}

bool startReceivers(std::unique_ptr<ReceiverProcess> &qtField, std::unique_ptr<ReceiverProcess> &xlibWindow)
{
    qtField = std::make_unique<ReceiverProcess>(ReceiverProcess::Kind::QtTextField);
    xlibWindow = std::make_unique<ReceiverProcess>(ReceiverProcess::Kind::PlainXlib);
    // Each start() also activates its window, so on success the Xlib window has the focus; call
    // activate() on the Qt field before sending it input. If the first start fails, the second
    // helper is not launched.
    return qtField->start() && xlibWindow->start();
}

} // namespace wl::test
