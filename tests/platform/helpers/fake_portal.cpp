// A desktop portal with the GlobalShortcuts and Screenshot interfaces, on the session bus, for
// the portal tests: it binds whatever it is asked to, reports each call on standard output,
// one line each, and sends Activated on command from standard input:
//   out: "ready"                          (the bus name is owned)
//        "bind SESSION ID=TRIGGER;..."    (BindShortcuts, shortcuts in the order given)
//        "close SESSION"                  (Session.Close)
//        "screenshot REQUEST"             (Screenshot, answered on that request path)
//        "close-request REQUEST"          (Request.Close)
//        "answer-set"                     (a "screenshot" command was taken)
//   in:  "activate ID"                    (Activated on the last bound session)
//        "activate-session SESSION ID"    (Activated on the named session)
//        "screenshot CODE [URI]"          (how the next Screenshot calls are answered: the
//                                          response code, with the URI as "uri" when given;
//                                          "screenshot none" leaves them unanswered)
// With --refuse it answers BindShortcuts with response 1 (the user cancelled). With
// --no-screenshot it has no Screenshot interface. Until told otherwise a Screenshot is
// answered with response 2 (failed).
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kScreenshot = QStringLiteral("org.freedesktop.portal.Screenshot");

void say(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString senderPart(const QString &sender)
{
    QString s = sender.mid(1);
    s.replace(QLatin1Char('.'), QLatin1Char('_'));
    return s;
}

class Portal : public QDBusVirtualObject
{
public:
    Portal(bool refuse, bool screenshot)
        : m_refuse(refuse)
        , m_screenshot(screenshot)
    {
    }

    // How the next Screenshot calls are answered (code < 0: not at all).
    void setScreenshotAnswer(int code, const QString &uri)
    {
        m_screenshotCode = code;
        m_screenshotUri = uri;
    }

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        QDBusConnection bus = connection;
        const QString member = message.member();
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") && member == QLatin1String("Get")) {
            bus.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
            return true;
        }
        if (message.interface() == QLatin1String("org.freedesktop.portal.Request")
            && member == QLatin1String("Close")) {
            say(QStringLiteral("close-request ") + message.path());
            bus.send(message.createReply());
            return true;
        }
        if (message.interface() == kScreenshot && m_screenshot && member == QLatin1String("Screenshot")) {
            const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().value(1));
            const QString request = requestPath(message, options);
            bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            say(QStringLiteral("screenshot ") + request);
            if (m_screenshotCode >= 0) {
                QVariantMap results;
                if (!m_screenshotUri.isEmpty())
                    results.insert(QStringLiteral("uri"), m_screenshotUri);
                respond(bus, request, uint(m_screenshotCode), results);
            }
            return true;
        }
        if (message.interface() == QLatin1String("org.freedesktop.portal.Session")
            && member == QLatin1String("Close")) {
            say(QStringLiteral("close ") + message.path());
            bus.send(message.createReply());
            return true;
        }
        if (message.interface() != kShortcuts)
            return false;
        if (member == QLatin1String("CreateSession")) {
            const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().value(0));
            const QString request = requestPath(message, options);
            const QString session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                                        .arg(senderPart(message.service()),
                                             options.value(QStringLiteral("session_handle_token")).toString());
            bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            respond(bus, request, 0, {{QStringLiteral("session_handle"), session}});
            return true;
        }
        if (member == QLatin1String("BindShortcuts")) {
            const QList<QVariant> args = message.arguments();
            const QString session = qdbus_cast<QDBusObjectPath>(args.value(0)).path();
            const QDBusArgument list = args.value(1).value<QDBusArgument>();
            QStringList shown;
            list.beginArray();
            while (!list.atEnd()) {
                QString id;
                QVariantMap opts;
                list.beginStructure();
                list >> id >> opts;
                list.endStructure();
                shown << id + QLatin1Char('=') + opts.value(QStringLiteral("preferred_trigger")).toString();
            }
            list.endArray();
            const QVariantMap options = qdbus_cast<QVariantMap>(args.value(3));
            const QString request = requestPath(message, options);
            bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            say(QStringLiteral("bind %1 %2").arg(session, shown.join(QLatin1Char(';'))));
            m_session = session; // activations can name it even when refused

            respond(bus, request, m_refuse ? 1 : 0, {});
            return true;
        }
        return false;
    }

    void activate(const QString &session, const QString &id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kShortcuts, QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(session.isEmpty() ? m_session : session)) << id << qulonglong(0)
               << QVariantMap();
        QDBusConnection::sessionBus().send(signal);
    }

private:
    static QString requestPath(const QDBusMessage &message, const QVariantMap &options)
    {
        return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
            .arg(senderPart(message.service()), options.value(QStringLiteral("handle_token")).toString());
    }

    // The answer comes a moment after the call, as a real portal's does.
    static void respond(QDBusConnection bus, const QString &request, uint code, const QVariantMap &results)
    {
        QTimer::singleShot(10, [bus, request, code, results]() mutable {
            QDBusMessage signal = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                             QStringLiteral("Response"));
            signal << code << results;
            bus.send(signal);
        });
    }

    bool m_refuse;
    bool m_screenshot;
    int m_screenshotCode = 2;
    QString m_screenshotUri;
    QString m_session;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Portal portal(app.arguments().contains(QStringLiteral("--refuse")),
                  !app.arguments().contains(QStringLiteral("--no-screenshot")));
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The portal of the test before may still hold the name for a moment after its exit: the
    // bus daemon drops it only once it has seen that connection close.
    const QDeadlineTimer deadline(5000);
    bool named = bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    while (!named && !deadline.hasExpired()) {
        QThread::msleep(20);
        named = bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    if (!bus.registerVirtualObject(kPath, &portal, QDBusConnection::SubPath) || !named) {
        std::fprintf(stderr, "fake portal: cannot take the bus name\n");
        return 1;
    }
    say(QStringLiteral("ready"));
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[1024];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buf, n);
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> w = pending.left(nl).trimmed().split(' ');
            pending.remove(0, nl + 1);
            if (w.value(0) == "activate")
                portal.activate(QString(), QString::fromUtf8(w.value(1)));
            else if (w.value(0) == "activate-session")
                portal.activate(QString::fromUtf8(w.value(1)), QString::fromUtf8(w.value(2)));
            else if (w.value(0) == "screenshot") {
                portal.setScreenshotAnswer(w.value(1) == "none" ? -1 : w.value(1).toInt(),
                                           QString::fromUtf8(w.value(2)));
                say(QStringLiteral("answer-set"));
            }
        }
    });
    return app.exec();
}
