/*
 * Runs ProxySpec::parse over a table of proxy texts and compares the normalised address and the
 * decoded credentials. Rows with an empty address column are texts that must be refused with an
 * error that mentions the proxy. A separate test looks at the wording of such an error.
 */
#include "bridge/ProxySpec.h"

#include <QTest>

using namespace wl;

// How the `proxy` text of a request is read.
class TestProxySpec : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("address"); // empty: rejected
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");

        // clang-format off
        QTest::newRow("http") << "http://proxy.example:3128" << QByteArray("http://proxy.example:3128") << "" << "";
        // A missing port is filled in from the scheme: 80 for http, 443 for https and 1080 for
        // socks5.
        QTest::newRow("http, default port") << "http://proxy.example" << QByteArray("http://proxy.example:80") << ""
                                            << "";
        QTest::newRow("https, default port") << "https://proxy.example/" << QByteArray("https://proxy.example:443")
                                             << "" << "";
        QTest::newRow("socks5, default port") << "socks5://10.0.0.1" << QByteArray("socks5://10.0.0.1:1080") << ""
                                              << "";
        // The "h" must survive: by curl's convention it leaves resolving the host name to the
        // proxy.
        QTest::newRow("socks5h") << "socks5h://10.0.0.1:9050" << QByteArray("socks5h://10.0.0.1:9050") << "" << "";
        QTest::newRow("scheme in capitals") << "SOCKS5://h:1" << QByteArray("socks5://h:1") << "" << "";
        // Read as a plain URL, "localhost" would be the scheme here. Text without "://" has to be
        // taken as an http proxy.
        QTest::newRow("bare host and port") << "localhost:8118" << QByteArray("http://localhost:8118") << "" << "";
        QTest::newRow("bare address and port") << "192.168.1.2:8080" << QByteArray("http://192.168.1.2:8080") << ""
                                               << "";
        QTest::newRow("bare host") << "proxy" << QByteArray("http://proxy:80") << "" << "";
        QTest::newRow("bare with credentials") << "u:p@h:1" << QByteArray("http://h:1") << "u" << "p";
        // The text must be split before %40 and %3A are decoded; decoded first, the user "a@b"
        // would add a second "@" and move the host. The address never carries the credentials.
        QTest::newRow("credentials decoded") << "http://a%40b:c%3Ad@h:2" << QByteArray("http://h:2") << "a@b" << "c:d";
        QTest::newRow("user without password") << "http://u@h:2" << QByteArray("http://h:2") << "u" << "";
        QTest::newRow("IPv6") << "http://[::1]:3128" << QByteArray("http://[::1]:3128") << "" << "";
        QTest::newRow("surrounding spaces") << "  http://h:3  " << QByteArray("http://h:3") << "" << "";
        QTest::newRow("ftp") << "ftp://h:21" << QByteArray() << "" << "";
        QTest::newRow("socks4") << "socks4://h:1080" << QByteArray() << "" << "";
        QTest::newRow("no host") << "http://:3128" << QByteArray() << "" << "";
        // Valid ports are 1 to 65535; this row and the next stand just outside either end.
        QTest::newRow("port too large") << "http://h:65536" << QByteArray() << "" << "";
        QTest::newRow("port zero") << "http://h:0" << QByteArray() << "" << "";
        QTest::newRow("bare IPv6 with port zero") << "[::2]:0" << QByteArray() << "" << "";
        QTest::newRow("scheme text with a bad host") << "http://h h:1" << QByteArray() << "" << "";
    }

    void parse()
    {
        QFETCH(QString, text);
        // clang-format on
        QFETCH(QByteArray, address);
        QFETCH(QString, user);
        QFETCH(QString, password);

        const Result<ProxySpec> p = ProxySpec::parse(text);
        if (address.isEmpty()) {
            // A refused text has no address to show, so the message looks inside p only when it
            // holds a value.
            QVERIFY2(!p.has_value(), p ? p->address().constData() : "");
            QVERIFY(p.error().contains(QLatin1String("proxy")));
            return;
        }
        QVERIFY2(p.has_value(), p ? "" : qPrintable(p.error()));
        QCOMPARE(p->address(), address);
        QCOMPARE(p->user, user);
        QCOMPARE(p->password, password);
    }

    // The error never repeats what was typed, so credentials stay out of messages.
    void errorsKeepCredentialsOut()
    {
        // The scheme is what gets this text refused, so the error arises while a password is
        // present.
        const Result<ProxySpec> p = ProxySpec::parse(QStringLiteral("ftp://user:hunter2@h:21"));
        QVERIFY(!p.has_value());
        QVERIFY(!p.error().contains(QLatin1String("hunter2")));
    }
};

QTEST_GUILESS_MAIN(TestProxySpec)
#include "tst_proxyspec.moc"
