// KWin's scripting service alone, on the session bus, for the placement tests: it runs the
// one kind of script the pick placement loads, a single callDBus(service, path, interface,
// method, JSON.stringify(...)) call, answering it with the active window given on the command
// line. Each call is reported on standard output, one line each:
//   out: "ready" | "load FILE PLUGIN" | "run ID" | "unload PLUGIN"
//   fake_kwin X,Y,WIDTH,HEIGHT,PID   a window is active
//   fake_kwin none                   no window is active
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class Scripting : public QDBusVirtualObject
{
public:
    explicit Scripting(QString active)
        : m_active(std::move(active))
    {
    }

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        QDBusConnection bus = connection;
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        if (message.path() == QLatin1String("/Scripting") && member == QLatin1String("loadScript")) {
            const int id = ++m_last;
            m_scripts.insert(id, args.value(0).toString());
            say(QStringLiteral("load %1 %2").arg(args.value(0).toString(), args.value(1).toString()));
            bus.send(message.createReply(QVariant(id)));
            return true;
        }
        if (message.path() == QLatin1String("/Scripting") && member == QLatin1String("unloadScript")) {
            say(QStringLiteral("unload ") + args.value(0).toString());
            bus.send(message.createReply(QVariant(true)));
            return true;
        }
        static const QRegularExpression scriptPath(QStringLiteral("^/Scripting/Script(\\d+)$"));
        const QRegularExpressionMatch path = scriptPath.match(message.path());
        if (path.hasMatch() && member == QLatin1String("run")) {
            const int id = path.captured(1).toInt();
            say(QStringLiteral("run %1").arg(id));
            bus.send(message.createReply());
            runScript(bus, m_scripts.value(id));
            return true;
        }
        return false;
    }

private:
    // Makes the script's one callDBus call, with the active window as its JSON argument.
    void runScript(QDBusConnection bus, const QString &file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return;
        static const QRegularExpression callDBus(
            QStringLiteral("callDBus\\(\"([^\"]+)\", \"([^\"]+)\", \"([^\"]+)\", \"([^\"]+)\""));
        const QRegularExpressionMatch m = callDBus.match(QString::fromUtf8(f.readAll()));
        if (!m.hasMatch())
            return;
        QString json = QStringLiteral("null");
        const QStringList parts = m_active.split(QLatin1Char(','));
        if (parts.size() == 5)
            json = QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("x"), parts[0].toDouble()},
                                                               {QStringLiteral("y"), parts[1].toDouble()},
                                                               {QStringLiteral("width"), parts[2].toDouble()},
                                                               {QStringLiteral("height"), parts[3].toDouble()},
                                                               {QStringLiteral("pid"), parts[4].toDouble()}})
                                         .toJson(QJsonDocument::Compact));
        QDBusMessage call = QDBusMessage::createMethodCall(m.captured(1), m.captured(2), m.captured(3), m.captured(4));
        call << json;
        bus.send(call);
    }

    QString m_active;
    QHash<int, QString> m_scripts;
    int m_last = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Scripting scripting(app.arguments().value(1));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject(QStringLiteral("/Scripting"), &scripting, QDBusConnection::SubPath)
        || !bus.registerService(QStringLiteral("org.kde.KWin"))) {
        std::fprintf(stderr, "fake_kwin: cannot own org.kde.KWin\n");
        return 1;
    }
    say(QStringLiteral("ready"));
    return app.exec();
}
