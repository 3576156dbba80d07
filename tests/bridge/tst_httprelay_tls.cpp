/*
 * Checks that HttpRelay refuses a TLS server whose self-signed certificate no trust store knows.
 * initTestCase makes the certificate, starts openssl s_server and a local tinyproxy, and stores
 * the port and proxy that the test needs. The one data-driven test then fetches the same https
 * address directly and through the proxy, and expects an error about the certificate both times.
 */
#include "bridge/HttpRelay.h"
#include "support/LocalProxy.h"
#include "support/RelayFetch.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace wl;
using namespace wl::test;

// Server certificates are checked against the system's trust store: a TLS server with a
// certificate of its own making (openssl s_server) is refused, directly and through a
// CONNECT tunnel.
class TestHttpRelayTls : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_server;
    quint16 m_port = 0;
    std::unique_ptr<LocalProxy> m_tinyproxy;
    HttpRelay m_relay{std::chrono::seconds(20)};

    bool run(const QStringList &args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("openssl"), args);
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            qWarning("%s", p.readAll().constData());
            return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        clearProxyEnvironment();
        const QString key = m_dir.filePath(QStringLiteral("key.pem"));
        const QString cert = m_dir.filePath(QStringLiteral("cert.pem"));
        QVERIFY(run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "1",
                     "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}));

        QTcpServer probe;
        // Port 0 lets the system pick a free port. The probe has to be closed before openssl can
        // listen on that number.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        m_port = probe.serverPort();
        probe.close();
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(QStringLiteral("openssl"),
                       {"s_server", "-accept", QStringLiteral("127.0.0.1:%1").arg(m_port), "-cert", cert, "-key", key,
                        "-www", "-quiet"});
        QVERIFY(m_server.waitForStarted());
        QDeadlineTimer deadline(10000);
        bool up = false;
        // Each round waits up to 200 ms for a connection and then pauses 50 ms. The loop also ends
        // when openssl exits early, so its output is reported at once instead of after 10 s.
        while (!up && !deadline.hasExpired() && m_server.state() == QProcess::Running) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, m_port);
            up = s.waitForConnected(200);
            if (!up)
                QTest::qWait(50);
        }
        QVERIFY2(up, m_server.readAll().constData());

        QString error;
        m_tinyproxy = LocalProxy::start(LocalProxy::Kind::Tinyproxy, QHostAddress(QStringLiteral("127.0.0.3")), &error);
        QVERIFY2(m_tinyproxy, qPrintable(error));
    }

    void cleanupTestCase()
    {
        m_tinyproxy.reset();
        m_server.kill();
        m_server.waitForFinished();
    }

    void untrustedCertificateRefused_data()
    {
        QTest::addColumn<bool>("viaProxy");
        QTest::newRow("direct") << false;
        QTest::newRow("through a CONNECT tunnel") << true;
    }

    void untrustedCertificateRefused()
    {
        QFETCH(bool, viaProxy);
        const QString proxy = viaProxy ? QStringLiteral("http://127.0.0.1:%1").arg(m_tinyproxy->port()) : QString();
        const Result<QString> r =
            fetch(m_relay, relayRequest(QStringLiteral("https://127.0.0.1:%1/").arg(m_port), "GET", {}, {}, proxy));
        QVERIFY(!r.has_value());
        QVERIFY2(r.error().startsWith(QLatin1String("request: ")) && r.error().contains(QLatin1String("certificate")),
                 qPrintable(r.error()));
        // The log is polled because the entry may appear after the fetch has returned. Without
        // this check the proxy row would also pass if the relay ignored the proxy and connected
        // directly.
        if (viaProxy)
            QTRY_VERIFY_WITH_TIMEOUT(m_tinyproxy->log().contains(QLatin1String("CONNECT")), 5000);
    }
};

QTEST_GUILESS_MAIN(TestHttpRelayTls)
#include "tst_httprelay_tls.moc"
