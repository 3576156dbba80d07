/*
 * Starts an installed proxy binary as a child process and hands it out once it accepts
 * connections. start() checks the binary, then tries launch() up to three times; each attempt
 * picks a port, starts the process and polls it. The same QProcess serves all attempts, so a
 * failed one must be ended before the next.
 */
#include "support/LocalProxy.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace wl::test {

namespace {

const char *const kTinyproxy = "/usr/bin/tinyproxy";
const char *const kMicrosocks = "/usr/bin/microsocks";

quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    // The probe closes on return, which frees the port for the proxy to bind.
    return probe.serverPort();
}

bool accepts(quint16 port)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    return s.waitForConnected(200);
}

} // namespace

void clearProxyEnvironment()
{
    for (const char *name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
        qunsetenv(name);
}

std::unique_ptr<LocalProxy> LocalProxy::start(Kind kind, const QHostAddress &outgoing, QString *error)
{
    // The constructor is private, so std::make_unique can't reach it.
    std::unique_ptr<LocalProxy> proxy(new LocalProxy);
    proxy->m_outgoing = outgoing;
    const char *binary = kind == Kind::Tinyproxy ? kTinyproxy : kMicrosocks;
    if (!QFileInfo::exists(QString::fromLatin1(binary))) {
        if (error)
            *error = QStringLiteral("%1 is not installed (scripts/install-deps.sh)").arg(QString::fromLatin1(binary));
        return nullptr;
    }
    // The free port may be taken between probing and binding: try a few.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (proxy->launch(kind, error))
            return proxy;
    }
    return nullptr;
}

bool LocalProxy::launch(Kind kind, QString *error)
{
    m_port = freePort();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    if (kind == Kind::Tinyproxy) {
        const QString conf = m_dir.filePath(QStringLiteral("tinyproxy.conf"));
        QFile f(conf);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        f.write(QStringLiteral("Port %1\nListen 127.0.0.1\nBind %2\nTimeout 30\nLogLevel Info\n"
                               "MaxClients 200\nAllow 127.0.0.1\n")
                    .arg(m_port)
                    .arg(m_outgoing.toString())
                    .toUtf8());
        f.close();
        // -d keeps tinyproxy in the foreground; as a daemon it would leave this QProcess and
        // couldn't be watched or stopped through it.
        m_process.start(QString::fromLatin1(kTinyproxy), {QStringLiteral("-d"), QStringLiteral("-c"), conf});
    } else {
        m_process.start(QString::fromLatin1(kMicrosocks),
                        {QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                         QString::number(m_port), QStringLiteral("-b"), m_outgoing.toString()});
    }
    if (!m_process.waitForStarted(3000)) {
        if (error)
            *error = m_process.errorString();
        return false;
    }
    // Started doesn't mean listening yet, so the port is polled for up to 5 s; a process seen to
    // have ended stops the wait early.
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        if (m_process.state() != QProcess::Running)
            break;
        if (accepts(m_port))
            return true;
        QThread::msleep(20);
    }
    if (error)
        *error = QStringLiteral("proxy did not start: ") + QString::fromLocal8Bit(m_process.readAll());
    // Ended and waited for, so that m_process can be started again by the next attempt.
    m_process.kill();
    m_process.waitForFinished(2000);
    return false;
}

LocalProxy::~LocalProxy()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(2000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
}

QString LocalProxy::log()
{
    // Gives output still on its way up to 50 ms to arrive; m_log keeps what earlier calls read, so
    // the text returned is cumulative.
    m_process.waitForReadyRead(50);
    m_log += m_process.readAll();
    return QString::fromLocal8Bit(m_log);
}

} // namespace wl::test
