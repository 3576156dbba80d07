/*
 * Talks to sway over its IPC socket and picks windows out of the JSON tree it answers with. The
 * functions that ask sway go through one request helper, which opens a connection, sends one
 * message, reads one reply and closes again, so no state lives between calls. The tree queries
 * hand the payload to the matching function that takes JSON, and that one walks the tree
 * recursively without touching a socket. A request that fails at any step comes back as an empty
 * optional, or as false for a command.
 */
#include "platform/wayland/SwayIpc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>

#include <cstring>

namespace wl {

namespace {

constexpr quint32 kRunCommand = 0;
constexpr quint32 kGetTree = 4;

// One request and its answer's payload on $SWAYSOCK; nothing when sway does not answer.
std::optional<QByteArray> swayRequest(quint32 type, const QByteArray &payload)
{
    const QString path = qEnvironmentVariable("SWAYSOCK");
    if (path.isEmpty())
        return std::nullopt;
    QLocalSocket socket;
    socket.connectToServer(path);
    // Each wait has its own limit. The 300 ms below covers one gap between pieces of the reply,
    // not the whole of it, so a reply that keeps trickling in is read to its end.
    if (!socket.waitForConnected(200))
        return std::nullopt;
    QByteArray request("i3-ipc");
    // The message head is 14 bytes: the 6-byte magic, then payload length and type as 32-bit
    // numbers in the machine's own byte order. The length counts the UTF-8 bytes, not characters.
    // A tree request has no payload and is just these 14 bytes.
    const quint32 header[2] = {quint32(payload.size()), type};
    request.append(reinterpret_cast<const char *>(header), sizeof header);
    request.append(payload);
    socket.write(request);
    if (!socket.waitForBytesWritten(200))
        return std::nullopt;
    QByteArray reply;
    // The target is the head alone until the head has arrived, then it grows by the length found
    // there: a length of 500 makes it 514. A length of 0 leaves it at 14 and the loop ends with an
    // empty payload.
    qsizetype wanted = 14;
    while (reply.size() < wanted) {
        if (!socket.waitForReadyRead(300))
            return std::nullopt;
        reply += socket.readAll();
        if (wanted == 14 && reply.size() >= 14) {
            quint32 length = 0;
            // The length sits at offset 6, right after the magic, which is not aligned for a
            // 32-bit read; hence the copy.
            std::memcpy(&length, reply.constData() + 6, sizeof length);
            wanted = 14 + qsizetype(length);
        }
    }
    return reply.mid(14, wanted - 14);
}

// Searches depth first, a node before its children. An empty result from a child only says that
// the focus is not a window in that subtree, so the loop goes on with the siblings. Fields absent
// from the JSON turn into 0, false or an empty string.
std::optional<SwayFocusedWindow> findFocused(const QJsonObject &node)
{
    if (node.value(QLatin1String("focused")).toBool()) {
        const QString type = node.value(QLatin1String("type")).toString();
        if (type != QLatin1String("con") && type != QLatin1String("floating_con"))
            return std::nullopt; // a workspace or output has the focus: no window
        const QJsonObject r = node.value(QLatin1String("rect")).toObject();
        SwayFocusedWindow w;
        w.rect = QRect(r.value(QLatin1String("x")).toInt(), r.value(QLatin1String("y")).toInt(),
                       r.value(QLatin1String("width")).toInt(), r.value(QLatin1String("height")).toInt());
        w.xwayland = node.value(QLatin1String("shell")).toString() == QLatin1String("xwayland");
        w.pid = node.value(QLatin1String("pid")).toInteger();
        w.id = node.value(QLatin1String("id")).toInteger();
        w.name = node.value(QLatin1String("name")).toString();
        return w;
    }
    for (const char *key : {"nodes", "floating_nodes"})
        for (const QJsonValue &child : node.value(QLatin1String(key)).toArray())
            if (auto hit = findFocused(child.toObject()))
                return hit;
    return std::nullopt;
}

QRect rectOf(const QJsonObject &node)
{
    const QJsonObject r = node.value(QLatin1String("rect")).toObject();
    return QRect(r.value(QLatin1String("x")).toInt(), r.value(QLatin1String("y")).toInt(),
                 r.value(QLatin1String("width")).toInt(), r.value(QLatin1String("height")).toInt());
}

// Three groups filled during one walk and joined at the end, so that tree order cannot put a tiled
// window ahead of a floating or full-screen one.
struct Visible {
    QList<QRect> fullscreen, floating, tiled;
};

// `floating` is handed down: once the walk enters a floating_nodes list, everything below counts
// as floating, including windows laid out in the plain nodes of a floating container.
void collectVisible(const QJsonObject &node, bool floating, Visible &out)
{
    const QJsonArray nodes = node.value(QLatin1String("nodes")).toArray();
    const QJsonArray floatingNodes = node.value(QLatin1String("floating_nodes")).toArray();
    const bool window = node.contains(QLatin1String("shell")) && nodes.isEmpty(); // a view
    if (window) {
        const QRect r = rectOf(node);
        // Windows that sway marks as not visible are left out, and so are those one pixel or less
        // in either direction.
        if (node.value(QLatin1String("visible")).toBool() && r.width() > 1 && r.height() > 1) {
            // Tested before `floating`, so a floating window that is full screen lands in the
            // full-screen group.
            if (node.value(QLatin1String("fullscreen_mode")).toInt() != 0)
                out.fullscreen.append(r);
            else if (floating)
                out.floating.prepend(r); // the stack lists bottom to top
            else
                out.tiled.append(r);
        }
    }
    for (const QJsonValue &child : nodes)
        collectVisible(child.toObject(), floating, out);
    for (const QJsonValue &child : floatingNodes)
        collectVisible(child.toObject(), true, out);
}

// Title and pid must both match exactly. If one process has two windows with the same title, the
// first in depth-first order wins, tiled children being searched before floating ones at each
// level.
std::optional<QRect> findWindow(const QJsonObject &node, qint64 pid, const QString &title)
{
    const QString type = node.value(QLatin1String("type")).toString();
    if ((type == QLatin1String("con") || type == QLatin1String("floating_con"))
        && node.value(QLatin1String("pid")).toInteger() == pid && node.value(QLatin1String("name")).toString() == title)
        return rectOf(node);
    for (const char *key : {"nodes", "floating_nodes"})
        for (const QJsonValue &child : node.value(QLatin1String(key)).toArray())
            if (auto hit = findWindow(child.toObject(), pid, title))
                return hit;
    return std::nullopt;
}

} // namespace

// Text that is not a JSON object gives an empty list, the same as a tree without visible windows.
// Only swayVisibleWindows() can tell a missing answer apart, through its empty optional.
QList<QRect> visibleWindowsInTree(const QByteArray &treeJson)
{
    const QJsonDocument doc = QJsonDocument::fromJson(treeJson);
    if (!doc.isObject())
        return {};
    Visible v;
    collectVisible(doc.object(), false, v);
    return v.fullscreen + v.floating + v.tiled;
}

std::optional<QList<QRect>> swayVisibleWindows()
{
    const std::optional<QByteArray> tree = swayRequest(kGetTree, {});
    if (!tree)
        return std::nullopt;
    return visibleWindowsInTree(*tree);
}

std::optional<QRect> windowRectInTree(const QByteArray &treeJson, qint64 pid, const QString &title)
{
    const QJsonDocument doc = QJsonDocument::fromJson(treeJson);
    if (!doc.isObject())
        return std::nullopt;
    return findWindow(doc.object(), pid, title);
}

std::optional<QRect> swayWindowRect(qint64 pid, const QString &title)
{
    const std::optional<QByteArray> tree = swayRequest(kGetTree, {});
    return tree ? windowRectInTree(*tree, pid, title) : std::nullopt;
}

std::optional<SwayFocusedWindow> focusedWindowInTree(const QByteArray &treeJson)
{
    const QJsonDocument doc = QJsonDocument::fromJson(treeJson);
    if (!doc.isObject())
        return std::nullopt;
    return findFocused(doc.object());
}

std::optional<SwayFocusedWindow> swayFocusedWindow()
{
    const std::optional<QByteArray> tree = swayRequest(kGetTree, {});
    return tree ? focusedWindowInTree(*tree) : std::nullopt;
}

// One string may hold several commands, and sway answers with one result for each: "a; b" gives
// two, and both must have succeeded. False does not prove that nothing happened: an earlier
// command may have taken effect, or the reply may have come too late.
bool swayCommand(const QString &command)
{
    const std::optional<QByteArray> answer = swayRequest(kRunCommand, command.toUtf8());
    if (!answer)
        return false;
    // A reply that is not a JSON array parses to an empty one and counts as failure.
    const QJsonArray results = QJsonDocument::fromJson(*answer).array();
    if (results.isEmpty())
        return false;
    for (const QJsonValue &r : results)
        if (!r.toObject().value(QLatin1String("success")).toBool())
            return false;
    return true;
}

QPoint waylandPickAnchor(const std::optional<SwayFocusedWindow> &focused, QPoint xPointer, qint64 ownPid)
{
    // The explicit optional selects the other overload; a plain QPoint would call this function
    // again without end. Dereferencing is sound because that overload returns either the pointer
    // passed in, which is set here, or a window's centre.
    return *waylandPickAnchor(focused, std::optional<QPoint>(xPointer), ownPid);
}

std::optional<QPoint> waylandPickAnchor(const std::optional<SwayFocusedWindow> &focused,
                                        const std::optional<QPoint> &pointer, qint64 ownPid)
{
    // The pointer is used when the focus is unknown, is this process's own window, is an X11
    // window or has no area. With any other window focused, the pointer is ignored even when
    // given: a rect at 100,50 of 800x600 yields 499,349, as QRect rounds the centre down.
    if (!focused || focused->pid == ownPid || focused->xwayland || focused->rect.isEmpty())
        return pointer;
    return focused->rect.center();
}

QString swayWindowCriteria(qint64 pid, const QString &title)
{
    // The title is a regular expression inside a double-quoted string: a special character
    // stands in a class of its own, and those that could end the string or the class (quote,
    // backslash, bracket, caret) match any character, so no escape is needed at either level.
    QString pattern;
    // The title "Notes (1)" becomes "Notes [(]1[)]", and a quote or a tab becomes a dot.
    for (const QChar c : title) {
        if (QStringLiteral(".$|?*+()[{}").contains(c))
            pattern += QLatin1Char('[') + c + QLatin1Char(']');
        else if (QStringLiteral("\\\"]^").contains(c) || c.category() == QChar::Other_Control)
            pattern += QLatin1Char('.');
        else
            pattern += c;
    }
    // The anchors keep the pattern from matching a longer title that merely contains this one. The
    // pattern is filled in last, so a "%1" within a title is not taken for a placeholder. Pid 42
    // with title "a.b" gives [pid=42 title="^a[.]b$"].
    return QStringLiteral("[pid=%1 title=\"^%2$\"]").arg(pid).arg(pattern);
}

} // namespace wl
