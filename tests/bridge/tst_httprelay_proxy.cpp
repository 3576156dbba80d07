#include "bridge/HttpRelay.h"
#include "support/LocalProxy.h"
#include "support/LoopbackHttpServer.h"
#include "support/RelayFetch.h"

#include <QTest>

using namespace wl;
using namespace wl::test;

namespace {

// Each proxy connects out from its own loopback address, so the target server can tell
// who reached it.
const QHostAddress kDirect(QStringLiteral("127.0.0.1"));
const QHostAddress kViaTinyproxy(QStringLiteral("127.0.0.3"));
const QHostAddress kViaMicrosocks(QStringLiteral("127.0.0.2"));

bool isTlsHandshake(const QByteArray &raw)
{
    return raw.startsWith("\x16\x03");
}

} // namespace

// The relay against real proxies: tinyproxy (http, CONNECT) and microsocks (socks5).
class TestHttpRelayProxy : public QObject
{
    Q_OBJECT

    HttpRelay m_relay{std::chrono::seconds(20)};
    std::unique_ptr<LocalProxy> m_tinyproxy;
    std::unique_ptr<LocalProxy> m_microsocks;
    std::unique_ptr<LoopbackHttpServer> m_target;
    std::unique_ptr<LoopbackHttpServer> m_recorder; // stands in for a proxy, records what it gets

    // %TP tinyproxy port, %MS microsocks port, %REC recorder port, %PORT target port
    QString fill(QString s) const
    {
        return s.replace(QLatin1String("%TP"), QString::number(m_tinyproxy->port()))
            .replace(QLatin1String("%MS"), QString::number(m_microsocks->port()))
            .replace(QLatin1String("%REC"), QString::number(m_recorder->port()))
            .replace(QLatin1String("%PORT"), QString::number(m_target->port()));
    }

    QList<QHostAddress> targetPeers() const
    {
        QList<QHostAddress> peers;
        for (const auto &c : m_target->connections())
            peers << c.peer;
        return peers;
    }

private slots:
    void initTestCase()
    {
        clearProxyEnvironment();
        QString error;
        m_tinyproxy = LocalProxy::start(LocalProxy::Kind::Tinyproxy, kViaTinyproxy, &error);
        QVERIFY2(m_tinyproxy, qPrintable(error));
        m_microsocks = LocalProxy::start(LocalProxy::Kind::Microsocks, kViaMicrosocks, &error);
        QVERIFY2(m_microsocks, qPrintable(error));
    }

    void cleanupTestCase()
    {
        m_tinyproxy.reset();
        m_microsocks.reset();
    }

    void init()
    {
        m_target = std::make_unique<LoopbackHttpServer>();
        m_recorder = std::make_unique<LoopbackHttpServer>([](const SeenRequest &) {
            return CannedReply{200, {}, "from the recorder"};
        });
    }

    void cleanup()
    {
        clearProxyEnvironment();
        m_target.reset();
        m_recorder.reset();
    }

    // An explicit proxy carries http and https alike, whatever the case of the scheme as
    // written: a request that goes around it leaks the address and resolves names locally.
    void route_data()
    {
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QHostAddress>("peer");
        QTest::addColumn<bool>("tls");

        const QString http = QStringLiteral("http://127.0.0.1:%PORT/p");
        const QString https = QStringLiteral("https://127.0.0.1:%PORT/p");
        // clang-format off
        QTest::newRow("no proxy: direct") << "" << http << kDirect << false;
        QTest::newRow("http proxy") << "http://127.0.0.1:%TP" << http << kViaTinyproxy << false;
        QTest::newRow("upper-case proxy scheme") << "HTTP://127.0.0.1:%TP" << http << kViaTinyproxy << false;
        QTest::newRow("bare address and port") << "127.0.0.1:%TP" << http << kViaTinyproxy << false;
        QTest::newRow("bare host name and port") << "localhost:%TP" << http << kViaTinyproxy << false;
        QTest::newRow("socks5") << "socks5://127.0.0.1:%MS" << http << kViaMicrosocks << false;
        QTest::newRow("socks5h, proxy resolves the name")
            << "socks5h://127.0.0.1:%MS" << "http://localhost:%PORT/p" << kViaMicrosocks << false;
        QTest::newRow("https through http proxy (CONNECT)") << "http://127.0.0.1:%TP" << https << kViaTinyproxy << true;
        QTest::newRow("https through socks5") << "socks5://127.0.0.1:%MS" << https << kViaMicrosocks << true;
        QTest::newRow("HTTPS upper-case through http proxy") << "http://127.0.0.1:%TP" << "HTTPS://127.0.0.1:%PORT/p"
                                                             << kViaTinyproxy << true;
        QTest::newRow("Https mixed case through socks5") << "socks5://127.0.0.1:%MS" << "Https://127.0.0.1:%PORT/p"
                                                         << kViaMicrosocks << true;
        QTest::newRow("HTTP upper-case through socks5") << "socks5://127.0.0.1:%MS" << "HTTP://127.0.0.1:%PORT/p"
                                                        << kViaMicrosocks << false;
        // clang-format on
    }

    void route()
    {
        QFETCH(QString, proxy);
        QFETCH(QString, url);
        QFETCH(QHostAddress, peer);
        QFETCH(bool, tls);

        const Result<QString> r = fetch(m_relay, relayRequest(fill(url), "GET", {}, {}, fill(proxy)));
        // The target speaks plain HTTP only, so a TLS request reaches it and then fails.
        QCOMPARE(r.has_value(), !tls);
        if (r)
            QCOMPARE(*r, QStringLiteral("ok"));
        else
            QVERIFY2(r.error().startsWith(QLatin1String("request: ")), qPrintable(r.error()));
        QVERIFY(m_target->waitForConnections(1));
        const auto connections = m_target->connections();
        QCOMPARE(connections.size(), 1);
        QCOMPARE(connections.first().peer, peer);
        QCOMPARE(isTlsHandshake(connections.first().raw), tls);
    }

    // Every redirect hop goes through the proxy, also one that changes the scheme (either
    // way) or its case.
    void redirectToOtherSchemeKeepsTheProxy_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("secondTls");
        // clang-format off
        QTest::newRow("http to https") << "http://127.0.0.1:%PORT/first" << "https://127.0.0.1:%PORT/second" << true;
        QTest::newRow("http to HTTPS") << "http://127.0.0.1:%PORT/first" << "HTTPS://127.0.0.1:%PORT/second" << true;
        QTest::newRow("HTTP to http") << "HTTP://127.0.0.1:%PORT/first" << "http://127.0.0.1:%PORT/second" << false;
    }

    void redirectToOtherSchemeKeepsTheProxy()
    {
        QFETCH(QString, first);
        // clang-format on
        QFETCH(QString, second);
        QFETCH(bool, secondTls);
        const QByteArray next = fill(second).toUtf8();
        m_target->setHandler([next](const SeenRequest &) { return CannedReply{302, {{"Location", next}}, {}}; });
        const Result<QString> r =
            fetch(m_relay, relayRequest(fill(first), "GET", {}, {}, fill(QStringLiteral("http://127.0.0.1:%TP"))));
        QVERIFY(!r.has_value()); // the https hop meets a plain server, the http hop loops
        QVERIFY(m_target->waitForConnections(2));
        const auto connections = m_target->connections();
        QCOMPARE(connections[0].peer, kViaTinyproxy);
        QCOMPARE(connections[1].peer, kViaTinyproxy);
        QCOMPARE(isTlsHandshake(connections[1].raw), secondTls);
    }

    // An unusable proxy fails the call before anything is sent anywhere.
    void unusableProxy_data()
    {
        QTest::addColumn<QString>("proxy");
        QTest::newRow("ftp") << "ftp://127.0.0.1:%REC";
        QTest::newRow("socks4") << "socks4://127.0.0.1:%REC";
        QTest::newRow("file") << "file:///tmp/proxy";
        QTest::newRow("gopher") << "gopher://127.0.0.1:%REC";
        QTest::newRow("scheme without host") << "http://";
        QTest::newRow("port out of range") << "http://127.0.0.1:99999";
        QTest::newRow("port not a number") << "http://127.0.0.1:port";
        QTest::newRow("spaces") << "http://127.0.0.1 :%REC";
        QTest::newRow("nothing but a colon") << ":";
    }

    void unusableProxy()
    {
        QFETCH(QString, proxy);
        const Result<QString> r = fetch(m_relay, relayRequest(m_target->url("/p"), "GET", {}, {}, fill(proxy)));
        QVERIFY(!r.has_value());
        QVERIFY2(r.error().startsWith(QLatin1String("request: ")) && r.error().contains(QLatin1String("proxy")),
                 qPrintable(r.error()));
        QVERIFY(!m_recorder->waitForConnections(1, 200));
        QCOMPARE(m_target->connections().size(), 0);
    }

    // User name and password of the proxy URL become the proxy's credentials.
    void proxyCredentials_data()
    {
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QByteArray>("credentials"); // user:password, before Base64
        QTest::newRow("in a URL") << "http://alice:s3cret@127.0.0.1:%REC" << QByteArray("alice:s3cret");
        QTest::newRow("percent-encoded") << "http://a%20b:p%40ss%3A@127.0.0.1:%REC" << QByteArray("a b:p@ss:");
        QTest::newRow("bare, with credentials") << "bob:pw@127.0.0.1:%REC" << QByteArray("bob:pw");
        QTest::newRow("none") << "http://127.0.0.1:%REC" << QByteArray();
    }

    void proxyCredentials()
    {
        QFETCH(QString, proxy);
        QFETCH(QByteArray, credentials);
        const Result<QString> r = fetch(m_relay, relayRequest(m_target->url("/p"), "GET", {}, {}, fill(proxy)));
        QVERIFY2(r.has_value(), r ? "" : qPrintable(r.error()));
        QCOMPARE(*r, QStringLiteral("from the recorder"));
        const SeenRequest seen = m_recorder->requests().value(0);
        QCOMPARE(seen.target, m_target->url("/p").toUtf8()); // absolute form: it was asked as a proxy
        if (credentials.isEmpty())
            QVERIFY(seen.header("proxy-authorization").isNull());
        else
            QCOMPARE(seen.header("proxy-authorization"), "Basic " + credentials.toBase64());
        QCOMPARE(m_target->connections().size(), 0);
    }

    void proxyDown()
    {
        const quint16 port = m_recorder->port();
        m_recorder.reset();
        const Result<QString> r = fetch(
            m_relay, relayRequest(m_target->url("/p"), "GET", {}, {}, QStringLiteral("http://127.0.0.1:%1").arg(port)));
        QVERIFY(!r.has_value());
        QVERIFY2(r.error().startsWith(QLatin1String("request: ")) && r.error().size() > 9, qPrintable(r.error()));
        QCOMPARE(m_target->connections().size(), 0);
        m_recorder = std::make_unique<LoopbackHttpServer>();
    }

    // The standard proxy variables apply only when the call names no proxy.
    void environment_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QHostAddress>("peer");
        QTest::addColumn<bool>("recorderUsed");

        const QString http = QStringLiteral("http://127.0.0.1:%PORT/p");
        // clang-format off
        QTest::newRow("http_proxy") << QStringList{"http_proxy=http://127.0.0.1:%TP"} << "" << http << kViaTinyproxy
                                    << false;
        QTest::newRow("all_proxy socks5") << QStringList{"all_proxy=socks5://127.0.0.1:%MS"} << "" << http
                                          << kViaMicrosocks << false;
        QTest::newRow("no_proxy exempts the host")
            << QStringList{"http_proxy=http://127.0.0.1:%TP", "no_proxy=127.0.0.1"} << "" << http << kDirect << false;
        QTest::newRow("https_proxy is not for http") << QStringList{"https_proxy=http://127.0.0.1:%REC"} << "" << http
                                                     << kDirect << false;
        QTest::newRow("explicit proxy wins") << QStringList{"http_proxy=http://127.0.0.1:%REC"}
                                             << "socks5://127.0.0.1:%MS" << http << kViaMicrosocks << false;
        QTest::newRow("explicit proxy carries https too, not the variables")
            << QStringList{"https_proxy=http://127.0.0.1:%REC", "all_proxy=http://127.0.0.1:%REC"}
            << "http://127.0.0.1:%TP" << "HTTPS://127.0.0.1:%PORT/p" << kViaTinyproxy << false;
    }

    void environment()
    {
        QFETCH(QStringList, environment);
        // clang-format on
        QFETCH(QString, proxy);
        QFETCH(QString, url);
        QFETCH(QHostAddress, peer);
        QFETCH(bool, recorderUsed);
        for (const QString &assignment : environment) {
            const qsizetype eq = assignment.indexOf('=');
            qputenv(assignment.left(eq).toUtf8().constData(), fill(assignment.mid(eq + 1)).toUtf8());
        }
        fetch(m_relay, relayRequest(fill(url), "GET", {}, {}, fill(proxy)));
        QVERIFY(m_target->waitForConnections(1));
        QCOMPARE(m_target->connections().first().peer, peer);
        QCOMPARE(m_recorder->connections().isEmpty(), !recorderUsed);
    }

    void tinyproxyLogsTheRequest()
    {
        const Result<QString> r = fetch(m_relay,
                                        relayRequest(m_target->url("/logged"), "GET", {}, {},
                                                     QStringLiteral("http://127.0.0.1:%1").arg(m_tinyproxy->port())));
        QVERIFY2(r.has_value(), r ? "" : qPrintable(r.error()));
        QTRY_VERIFY_WITH_TIMEOUT(m_tinyproxy->log().contains(QLatin1String("/logged")), 5000);
        QVERIFY(!m_target->requests().value(0).header("via").isNull());
    }
};

QTEST_GUILESS_MAIN(TestHttpRelayProxy)
#include "tst_httprelay_proxy.moc"
