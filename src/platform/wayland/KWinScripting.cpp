/*
 * Finds KWin's active window by making KWin run a script that calls back over D-Bus.
 * kwinActiveWindow() exports a Reporter under a path of its own, writes the text from
 * kwinReportScript() to a temporary file, and has KWin load and run it. The answer arrives as an
 * incoming call to report(), which fills the Reporter and ends the local event loop. The object
 * must be exported before the script runs, or the report has no receiver.
 */
#include "platform/wayland/KWinScripting.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>

namespace wl {

namespace {

const QString kService = QStringLiteral("org.kde.KWin");
const QString kScripting = QStringLiteral("org.kde.kwin.Scripting");
// Must equal the Q_CLASSINFO string of Reporter: the script calls report() by this interface name,
// and a mismatch would leave the call undelivered.
const QString kReportInterface = QStringLiteral("org.wordlark.KWinReport");

// Receives the script's report on the thread that asked.
class Reporter : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.wordlark.KWinReport")
public:
    std::optional<KWinActiveWindow> window;
    bool answered = false;

public Q_SLOTS:
    // The script's answer: {"x", "y", "width", "height", "pid"} as JSON text (one string
    // argument, whatever number types the script engine would send), or "null".
    Q_SCRIPTABLE void report(const QString &json)
    {
        // For "null" or broken JSON the object is empty, so every number reads as 0 and the frame
        // is empty: window stays unset, yet answered is set and done() ends the wait at once.
        // Otherwise fractions are rounded, x 10.5 to 11 and width 800.4 to 800.
        const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
        const QRect frame(
            qRound(o.value(QStringLiteral("x")).toDouble()), qRound(o.value(QStringLiteral("y")).toDouble()),
            qRound(o.value(QStringLiteral("width")).toDouble()), qRound(o.value(QStringLiteral("height")).toDouble()));
        if (!frame.isEmpty())
            window = KWinActiveWindow{frame, qint64(o.value(QStringLiteral("pid")).toDouble())};
        answered = true;
        Q_EMIT done();
    }

Q_SIGNALS:
    void done();
};

QDBusMessage call(const QDBusConnection &bus, const QString &path, const QString &interface, const QString &method,
                  const QVariantList &args, int timeoutMs)
{
    QDBusMessage m = QDBusMessage::createMethodCall(kService, path, interface, method);
    m.setArguments(args);
    return bus.call(m, QDBus::Block, timeoutMs);
}

} // namespace

bool kwinAvailable(const QDBusConnection &bus)
{
    // interface() can be null without a connection, hence the null test before its use; a failed
    // query yields false.
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(kService).value();
}

QString kwinReportScript(const QString &service, const QString &path, const QString &interface, const QString &method)
{
    // Adds quotes but escapes nothing, so the arguments must hold no quote or backslash.
    const auto quoted = [](const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); };
    return QStringLiteral(
               "const w = workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient;\n"
               "const g = w ? w.frameGeometry : null;\n"
               "callDBus(%1, %2, %3, %4, JSON.stringify(g ? {x: g.x, y: g.y, width: g.width, height: g.height, pid: "
               "w.pid} : null));\n")
        .arg(quoted(service), quoted(path), quoted(interface), quoted(method));
}

std::optional<KWinActiveWindow> kwinActiveWindow(const QDBusConnection &bus, std::chrono::milliseconds timeout)
{
    if (!kwinAvailable(bus))
        return std::nullopt;
    static std::atomic<int> calls{0};
    // With process id 4200, the third call uses path /org/wordlark/KWinReport3 and plugin
    // wordlark-active-window-4200-3, so neither parallel calls nor other processes collide.
    const int n = ++calls;
    const QString path = QStringLiteral("/org/wordlark/KWinReport%1").arg(n);
    const QString plugin =
        QStringLiteral("wordlark-active-window-%1-%2").arg(QCoreApplication::applicationPid()).arg(n);
    QDBusConnection conn = bus;
    Reporter reporter;
    if (!conn.registerObject(path, &reporter, QDBusConnection::ExportScriptableSlots))
        return std::nullopt;
    // Lives to the end of the function, as KWin opens the script by file name; its destructor
    // removes the file.
    QTemporaryDir dir;
    QFile script(dir.filePath(QStringLiteral("report.js")));
    if (!dir.isValid() || !script.open(QIODevice::WriteOnly)) {
        conn.unregisterObject(path);
        return std::nullopt;
    }
    script.write(kwinReportScript(conn.baseService(), path, kReportInterface, QStringLiteral("report")).toUtf8());
    script.close();

    const int ms = int(timeout.count());
    const QDBusMessage loaded = call(conn, QStringLiteral("/Scripting"), kScripting, QStringLiteral("loadScript"),
                                     {script.fileName(), plugin}, ms);
    if (loaded.type() == QDBusMessage::ReplyMessage && !loaded.arguments().isEmpty()
        && loaded.arguments().at(0).toInt() >= 0) {
        const int id = loaded.arguments().at(0).toInt();
        // KWin 5.21 and later put the script at /Scripting/Script<id>, older ones at /<id>.
        QDBusMessage ran = call(conn, QStringLiteral("/Scripting/Script%1").arg(id),
                                QStringLiteral("org.kde.kwin.Script"), QStringLiteral("run"), {}, ms);
        if (ran.type() != QDBusMessage::ReplyMessage)
            ran = call(conn, QStringLiteral("/%1").arg(id), QStringLiteral("org.kde.kwin.Script"),
                       QStringLiteral("run"), {}, ms);
        // The report comes in as an event for this thread, so a loop must turn; the timer ends it
        // if KWin stays silent.
        if (ran.type() == QDBusMessage::ReplyMessage && !reporter.answered) {
            QEventLoop loop;
            QObject::connect(&reporter, &Reporter::done, &loop, &QEventLoop::quit);
            QTimer::singleShot(ms, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    // Also reached after a failed load or a timeout; unloading goes by plugin name, so it needs no
    // script id.
    call(conn, QStringLiteral("/Scripting"), kScripting, QStringLiteral("unloadScript"), {plugin}, ms);
    conn.unregisterObject(path);
    return reporter.window;
}

} // namespace wl

#include "KWinScripting.moc"
