// The lookup engine over HTTP: the embedded server (loopback, token in the path), the way the
// app reaches it through the HTTP relay, and the standalone wordlarkd.
#include "bridge/HttpRelay.h"
#include "engine/LookupEngine.h"
#include "server/EmbeddedLookupServer.h"
#include "server/LookupHttpService.h"
#include "server/WordlarkdOptions.h"
#include "support/ClientLoad.h"
#include "support/DictionaryFixture.h"
#include "support/RawSocket.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

#include <httplib.h>

#include <atomic>
#include <future>
#include <random>
#include <thread>

using namespace wl;
using wl::test::ClientLoad;
using wl::test::DictionaryFixture;

namespace {

// hello and help share the prefix hel, and throughTheRelay expects help as the first candidate
// although hello comes first alphabetically. Changing these words or their numbers therefore
// affects that test. The returned string is used as the database path, both for the in-process
// engine and for the daemon's --db.
QString buildFixture(DictionaryFixture &f)
{
    f.add(DictionaryFixture::English{"hello", 2238, "həˈləu", {{"interj.", {"喂", "嘿"}, false}}, {}});
    f.add(DictionaryFixture::English{"help", 300, "help", {{"v.", {"帮助"}, false}}, {}});
    f.add(DictionaryFixture::Chinese{"美丽", 100, {"měi lì"}, {{"beautiful"}}, {}});
    return f.write();
}

struct Url {
    std::string host;
    int port = 0;
    std::string path; // path of the base URL, without the trailing model
};

Url split(const QString &baseUrl)
{
    const QUrl u(baseUrl);
    return {u.host().toStdString(), u.port(), u.path().toStdString()};
}

// Listening on port 0 lets the system choose an unused port. The probe closes when the function
// returns, which frees the port for the daemon; nothing reserves it after that, so callers use it
// right away.
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A GET through the HTTP relay, as the lookup client sends it; waits for the answer.
Result<QString> relayGet(const QString &url)
{
    // The callback captures the promise by reference, and the blocking get() below keeps this
    // frame alive until the answer is set. That wait does not run this thread's event loop, so the
    // callback must not depend on it.
    HttpRelay relay;
    std::promise<Result<QString>> answer;
    RelayRequest request;
    request.url = url;
    request.method = QStringLiteral("GET");
    request.headers = {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    relay.send(request, [&](Result<QString> r) { answer.set_value(std::move(r)); });
    return answer.get_future().get();
}

// One client of the SIGTERM test, in one of its manners, until `over` is set; counts the
// answers it read into `answered`.
void loadWordlarkd(int port, int manner, unsigned seed, const std::atomic<bool> &over, std::atomic<int> &answered)
{
    using wl::test::RawSocket;
    // Complete requests, each ending in the blank line that closes its headers, so they can be
    // joined for pipelining. The third asks for 美丽 in percent-encoded UTF-8. The array is constant
    // after its initialisation, so concurrent clients can share it.
    static const QByteArray lookups[] = {
        "GET /api/v1/translation?kind=prefix&engine=&tone=concise&query=hel HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
        "GET /api/v1/translation?kind=suggestion&engine=&tone=concise&query=hello HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
        "GET /api/v1/translation?kind=prefix&engine=&tone=concise&query=%E7%BE%8E%E4%B8%BD HTTP/1.1\r\nHost: "
        "127.0.0.1\r\n\r\n",
        "GET /api/v1/polish?kind=&engine=ai&tone=concise&query=a%20sentence HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
        "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
    };
    // The seed fixes the sequence of requests a client picks; how they interleave with other
    // clients still depends on timing.
    std::mt19937 random(seed);
    const auto someLookup = [&] { return lookups[random() % std::size(lookups)]; };
    while (!over) {
        RawSocket client(port);
        // A refused connection is expected once the server is stopping. Going back to the loop
        // condition lets the client end as soon as `over` is set.
        if (!client.connected())
            continue;
        switch (manner) {
        case 0: // pipelined
            // The three requests go out as one joined buffer. This is the sole manner that adds to
            // `answered`, so a test waiting on that count depends on a client with manner 0 being
            // present.
            if (client.send(someLookup() + someLookup() + someLookup()))
                answered += RawSocket::countResponses(client.readResponses(3, 3000));
            break;
        case 1: // asks and goes away
            // The socket goes out of scope at the end of this pass with the answer unread, so the
            // server may be working for a client that has already left.
            client.send(someLookup());
            break;
        case 2: // trickles its headers
            // The blank line that ends the headers is never sent, so the request stays incomplete.
            // Up to five more lines follow, 5 ms apart, which holds the connection for about 25 ms
            // before the client drops it.
            client.send("GET /healthz HTTP/1.1\r\n");
            for (int i = 0; i < 5 && !over && client.send("X-Line: 1\r\n"); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            break;
        case 3: // headers without end
            client.send("GET /healthz HTTP/1.1\r\n");
            // Each line is 53 bytes (11 for the name and separator, 40 of filler, 2 for the line
            // end), so a full run sends 265,000 bytes of headers. A failing send, as when the
            // server hangs up, ends the loop early.
            for (int i = 0; i < 5000 && !over && client.send("X-Hostile: " + QByteArray(40, 'h') + "\r\n"); ++i) {}
            break;
        default: // asks for much and never reads
            // Up to 50 requests are sent without reading, so answers pile up on the connection.
            // The short wait afterwards keeps it open a little longer, so that the server is left
            // with output nobody takes.
            for (int i = 0; i < 50 && !over && client.send(someLookup()); ++i) {}
            client.waitClosed(50);
            break;
        }
    }
}

} // namespace

// Qt Test runs initTestCase first, then each remaining slot, once per row where a matching _data
// slot exists. The in-process tests share one running server and must leave it running. The
// wordlarkd tests start their own process on a fresh port and share just the database file with
// the rest.
class TestLookupServer : public QObject
{
    Q_OBJECT
    DictionaryFixture m_fixture;
    QString m_db;
    // Const and shared: the extra servers that single tests create use this same engine instead of
    // opening the database again.
    std::shared_ptr<const LookupEngine> m_engine;
    // Declared last, so it is destroyed first, before the engine pointer and the fixture behind
    // it.
    std::unique_ptr<EmbeddedLookupServer> m_server;

private slots:
    // The order matters: the engine needs the written database and the server needs the engine. If
    // the start fails here, Qt Test skips the remaining tests rather than running them without a
    // server.
    void initTestCase()
    {
        m_db = buildFixture(m_fixture);
        m_engine = std::make_shared<const LookupEngine>(m_db);
        m_server = std::make_unique<EmbeddedLookupServer>(m_engine);
        QVERIFY(m_server->start());
    }

    void baseUrlHoldsLoopbackPortAndToken()
    {
        // Group 1 is the port and group 2 the token of 32 lowercase hex digits. The anchors also
        // rule out a trailing slash, which the tests rely on when they append to the base URL.
        static const QRegularExpression shape(QStringLiteral("^http://127\\.0\\.0\\.1:(\\d+)/([0-9a-f]{32})/api/v1$"));
        const auto m = shape.match(m_server->baseUrl());
        QVERIFY2(m.hasMatch(), qPrintable(m_server->baseUrl()));
        QCOMPARE(m.captured(1).toInt(), m_server->port());
        // A second server on the same engine, alive at the same time as the first, must get its
        // own port and its own token.
        EmbeddedLookupServer other(m_engine);
        QVERIFY(other.start());
        QVERIFY(other.port() != m_server->port());
        QVERIFY(shape.match(other.baseUrl()).captured(2) != m.captured(2));
    }

    void answers_data()
    {
        QTest::addColumn<QString>("pathAndQuery"); // appended to the base URL ("" keeps the token)
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("bodyPart");
        QTest::newRow("word") << "/translation?kind=prefix&engine=&tone=concise&query=hello" << true << 200
                              << "\"phonetic\":\"həˈləu\"";
        QTest::newRow("encoded chinese") << "/translation?kind=prefix&engine=ai&tone=concise&query=%E7%BE%8E%E4%B8%BD"
                                         << true << 200 << "měi lì";
        // The query decodes to a+b&c=d. Splitting the parameters after decoding instead of before
        // would cut it at the ampersand, and a literal plus must not turn into a space.
        QTest::newRow("plus and ampersand stay in the query")
            << "/translation?kind=prefix&engine=&tone=concise&query=a%2Bb%26c%3Dd" << true << 200 << "{";
        // The bytes FF and FE never occur in valid UTF-8, so the query cannot be decoded and is
        // refused rather than looked up in altered form.
        QTest::newRow("invalid utf-8") << "/translation?kind=prefix&engine=&tone=concise&query=%FF%FE" << true << 400
                                       << "UTF-8";
        // The path has the right shape but names no known model, hence 400; a path of the wrong
        // shape gets 404, as in the "unknown path" row.
        QTest::newRow("unknown model") << "/translate?kind=prefix&engine=&tone=concise&query=hello" << true << 400
                                       << "未知的模式";
        QTest::newRow("polish needs ai") << "/polish?kind=prefix&engine=ai&tone=friendly&query=hello" << true << 501
                                         << "润色";
        QTest::newRow("no token") << "/translation?kind=prefix&engine=&tone=concise&query=hello" << false << 401
                                  << "未授权";
        QTest::newRow("unknown path") << "/translation/extra?query=hello" << true << 404 << "没有这个地址";
        // 9000 characters exceed the engine's 5000 but still fit the server's limit on the request
        // target, so the answer is 413. In the next row the query alone is as long as that target
        // limit, so with the path in front the request is over it and gets 414.
        QTest::newRow("query over the engine's limit") << "/translation?kind=prefix&engine=&tone=concise&query="
                + QString(9000, u'a') << true << 413 << "最多 5000 个字符";
        // The 414 names the limit that applies: the whole request target.
        QTest::newRow("request target over the limit")
            << "/translation?kind=prefix&engine=&tone=concise&query=" + QString(kMaxLookupTargetBytes, u'a') << true
            << 414 << QStringLiteral("请求地址过长：最多 %1 字节").arg(kMaxLookupTargetBytes);
    }
    void answers()
    {
        QFETCH(QString, pathAndQuery);
        QFETCH(bool, withToken);
        QFETCH(int, status);
        QFETCH(QString, bodyPart);
        const Url url = split(m_server->baseUrl());
        httplib::Client client(url.host, url.port);
        // Without the token the path starts directly at /api/v1, which is otherwise the same
        // address.
        const std::string path = (withToken ? url.path : std::string("/api/v1")) + pathAndQuery.toStdString();
        const auto res = client.Get(path.c_str());
        // The result is empty when no HTTP exchange took place, so it is checked before the status
        // is read through it.
        QVERIFY(res);
        QCOMPARE(res->status, status);
        QVERIFY2(QString::fromStdString(res->body).contains(bodyPart), res->body.c_str());
    }

    // Paths the interface serves and those it does not: "{token}" stands for the server's token.
    void paths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        const QString lookup = QStringLiteral("?kind=prefix&engine=&tone=concise&query=hello");
        QTest::newRow("token in the path") << "/{token}/api/v1/translation" + lookup << 200;
        QTest::newRow("no token") << "/api/v1/translation" + lookup << 401;
        // Same length and alphabet as a real token, so it is turned down for its value and not for
        // its shape.
        QTest::newRow("another token") << "/0123456789abcdef0123456789abcdef/api/v1/translation" + lookup << 401;
        // A token segment of acceptable shape but wrong value gives 401, while a segment of
        // unacceptable shape makes the path unknown and gives 404. The rows around here pin that
        // border: 128 characters pass the shape check, but 129, none at all, or a dot do not.
        QTest::newRow("longest token segment") << "/" + QString(128, u'a') + "/api/v1/translation" + lookup << 401;
        QTest::newRow("token segment too long") << "/" + QString(129, u'a') + "/api/v1/translation" + lookup << 404;
        QTest::newRow("empty token segment") << "//api/v1/translation" + lookup << 404;
        QTest::newRow("token segment with a dot") << "/a.b/api/v1/translation" + lookup << 404;
        QTest::newRow("two segments before the interface") << "/{token}/x/api/v1/translation" + lookup << 404;
        // The same kind of border for the model: a name of 32 letters is still read as a model and
        // refused as unknown with 400, one of 33 no longer matches the path and gives 404.
        QTest::newRow("longest model name") << "/{token}/api/v1/" + QString(32, u'm') + lookup << 400;
        QTest::newRow("model name too long") << "/{token}/api/v1/" + QString(33, u'm') + lookup << 404;
        QTest::newRow("no model") << "/{token}/api/v1/" + lookup << 404;
        QTest::newRow("model with a slash after") << "/{token}/api/v1/translation/" + lookup << 404;
        QTest::newRow("other version") << "/{token}/api/v2/translation" + lookup << 404;
        QTest::newRow("interface root") << "/{token}/api/v1" + lookup << 404;
        QTest::newRow("health") << QStringLiteral("/healthz") << 200;
        QTest::newRow("health under the token") << QStringLiteral("/{token}/healthz") << 404;
    }
    void paths()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        const Url url = split(m_server->baseUrl());
        // The path starts with a slash, so section 0 is empty and section 1 is the token.
        const QString token = QString::fromStdString(url.path).section(u'/', 1, 1);
        httplib::Client client(url.host, url.port);
        const auto res = client.Get(QString(path).replace(QStringLiteral("{token}"), token).toStdString().c_str());
        QVERIFY(res);
        QCOMPARE(res->status, status);
    }

    void healthCheckNeedsNoToken()
    {
        httplib::Client client("127.0.0.1", m_server->port());
        const auto res = client.Get("/healthz");
        QVERIFY(res);
        QCOMPARE(res->status, 200);
    }

    // The app's path: lookup client → host command `request` → HTTP relay → embedded server.
    void throughTheRelay()
    {
        const Result<QString> body =
            relayGet(m_server->baseUrl() + QStringLiteral("/translation?kind=prefix&engine=&tone=concise&query=hel"));
        // error() is read only when there is no body, since the message argument can be evaluated
        // even when the check passes.
        QVERIFY2(body, body ? "" : qPrintable(body.error()));
        const QJsonObject json = QJsonDocument::fromJson(body->toUtf8()).object();
        // Both hello and help match hel, so this checks the order of the candidates too. With an
        // empty list at(0) yields an undefined value and the comparison fails with an empty string
        // instead of crashing.
        QCOMPARE(json.value("candidates").toArray().at(0).toObject().value("spell").toString(), QString("help"));
    }

    void relayShowsTheReasonOfAFailure()
    {
        // The query decodes to "how are you today", a sentence rather than a word. The relay must
        // pass on the server's own explanation behind its "request: " prefix, not just a status
        // code.
        const Result<QString> body =
            relayGet(m_server->baseUrl()
                     + QStringLiteral("/translation?kind=prefix&engine=&tone=concise&query=how%20are%20you%20today"));
        QVERIFY(!body);
        QCOMPARE(body.error(), QStringLiteral("request: 整句翻译需要配置 AI 服务（设置 → AI 服务），离线词典只能查词"));
    }

    void stopClosesThePort()
    {
        // A server of its own, because stopping the shared one would break the tests that run
        // later. The port is noted before stop() so that it can be tried afterwards.
        EmbeddedLookupServer server(m_engine);
        QVERIFY(server.start());
        const int port = server.port();
        server.stop();
        QCOMPARE(server.baseUrl(), QString());
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(1, 0);
        QVERIFY(!client.Get("/healthz"));
    }

    void wordlarkdOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("defaults") << QStringList{} << true << "127.0.0.1" << 8437;
        QTest::newRow("ipv4") << QStringList{"--listen", "0.0.0.0:9000"} << true << "0.0.0.0" << 9000;
        QTest::newRow("ipv6") << QStringList{"--listen", "[::1]:9001"} << true << "::1" << 9001;
        // In rows that expect a failure the host and port are placeholders, since wordlarkdOptions
        // compares them only when parsing succeeds.
        QTest::newRow("no port") << QStringList{"--listen", "127.0.0.1"} << false << "" << 0;
        // Ports are 16-bit, so 65535 is the highest possible and 70000 must be refused rather than
        // wrapped around.
        QTest::newRow("port range") << QStringList{"--listen", "127.0.0.1:70000"} << false << "" << 0;
        QTest::newRow("host name") << QStringList{"--listen", "example.org:80"} << false << "" << 0;
        QTest::newRow("token charset") << QStringList{"--token", "a b"} << false << "" << 0;
        QTest::newRow("missing value") << QStringList{"--db"} << false << "" << 0;
        QTest::newRow("unknown") << QStringList{"--verbose", "1"} << false << "" << 0;
        QTest::newRow("threads") << QStringList{"--threads", "0"} << false << "" << 0;
    }
    void wordlarkdOptions()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, ok);
        QFETCH(QString, host);
        QFETCH(int, port);
        const auto o = parseWordlarkdOptions(args);
        QCOMPARE(bool(o), ok);
        if (ok) {
            QCOMPARE(o->host, host);
            QCOMPARE(o->port, port);
        }
    }

    void wordlarkdServesWithToken()
    {
        QTemporaryDir dir;
        QFile tokenFile(dir.filePath("token"));
        QVERIFY(tokenFile.open(QIODevice::WriteOnly));
        // The trailing newline, as an editor would leave it, must not become part of the token:
        // the requests below send the token without it and expect 200.
        tokenFile.write("s3cret-token\n");
        tokenFile.close();
        const int port = freePort();
        QProcess daemon;
        daemon.setProcessChannelMode(QProcess::ForwardedChannels);
        daemon.start(
            QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlarkd"),
            {"--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--db", m_db, "--token-file", tokenFile.fileName()});
        QVERIFY(daemon.waitForStarted());
        httplib::Client client("127.0.0.1", port);
        // waitForStarted only tells that the process was launched, not that it listens yet, so the
        // health check is polled until it answers.
        QTRY_VERIFY_WITH_TIMEOUT(bool(client.Get("/healthz")), 10000);
        const char *path = "/api/v1/translation?kind=prefix&engine=&tone=concise&query=hello";
        QCOMPARE(client.Get(path)->status, 401);
        QCOMPARE(client.Get(path, {{"Authorization", "Bearer wrong"}})->status, 401);
        // The token is accepted in either of two places, the Authorization header or the first
        // path segment.
        QCOMPARE(client.Get(path, {{"Authorization", "Bearer s3cret-token"}})->status, 200);
        QCOMPARE(client.Get((std::string("/s3cret-token") + path).c_str())->status, 200);
        // On Unix this sends SIGTERM. A normal exit with code 0 shows that the daemon handled the
        // signal, since a process killed by it would be reported as crashed.
        daemon.terminate();
        QVERIFY(daemon.waitForFinished(10000));
        QCOMPARE(daemon.exitStatus(), QProcess::NormalExit);
        QCOMPARE(daemon.exitCode(), 0);
    }

    // The longest target served is exactly the limit the 414 names.
    void targetAtTheLimitIsServed()
    {
        const Url url = split(m_server->baseUrl());
        std::string path = url.path + "/translation?kind=prefix&engine=&tone=concise&query=";
        // The padding makes the whole target, token and parameters included, exactly the limit
        // long: were the prefix 100 bytes, it would be the limit minus 100 letters. One letter
        // more must then tip the answer from 413 to 414.
        path += std::string(size_t(kMaxLookupTargetBytes) - path.size(), 'a');
        httplib::Client client(url.host, url.port);
        const auto atLimit = client.Get(path.c_str());
        QVERIFY(atLimit);
        QCOMPARE(atLimit->status, 413); // the engine's own limit on the query, not the server's
        const auto over = client.Get((path + "a").c_str());
        QVERIFY(over);
        QCOMPARE(over->status, 414);
    }

    // Clients that hold connections without finishing requests (keep-alive clients between
    // two lookups, headers sent a line at a time, idle sockets) never lock a newcomer out,
    // and SIGTERM stops the server while they stay.
    void wordlarkdServesNewcomersAndStopsWhateverClientsDo()
    {
        const int port = freePort();
        QProcess daemon;
        daemon.setProcessChannelMode(QProcess::ForwardedChannels);
        daemon.start(QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlarkd"),
                     {"--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--db", m_db, "--threads", "8"});
        QVERIFY(daemon.waitForStarted());
        httplib::Client probe("127.0.0.1", port);
        QTRY_VERIFY_WITH_TIMEOUT(bool(probe.Get("/healthz")), 10000);

        const QByteArray lookup =
            "GET /api/v1/translation?kind=prefix&engine=&tone=concise&query=hello HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        // Keeps the connections open until the end of the test. With 8 answered, 8 trickling and
        // 20 idle ones, 36 are held against 8 threads, so a server that tied a thread to each
        // connection would have none left for a newcomer.
        std::vector<std::unique_ptr<wl::test::RawSocket>> held;
        for (int i = 0; i < 8; ++i) { // keep-alive clients, one answered lookup each
            held.push_back(std::make_unique<wl::test::RawSocket>(port));
            held.back()->send(lookup);
            // Reading the answer makes sure the request is finished and the connection is idle
            // between two lookups, not still being served.
            QCOMPARE(wl::test::RawSocket::countResponses(held.back()->readResponses(1)), 1);
        }
        for (int i = 0; i < 8; ++i) { // trickling headers
            held.push_back(std::make_unique<wl::test::RawSocket>(port));
            held.back()->send("GET /healthz HTTP/1.1\r\nX-Slow: 1\r\n");
        }
        for (int i = 0; i < 20; ++i) // idle sockets
            held.push_back(std::make_unique<wl::test::RawSocket>(port));

        for (int i = 0; i < 3; ++i) {
            wl::test::RawSocket newcomer(port);
            newcomer.send("GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            // Answered at once by the server; the bound only keeps a failing run short.
            const QByteArray answer = newcomer.readResponses(1, 5000);
            QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.constData());
        }
        // Pipelined: three requests in one write, three answers in order.
        wl::test::RawSocket pipelined(port);
        pipelined.send(lookup + "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" + lookup);
        const QByteArray three = pipelined.readResponses(3, 5000);
        QCOMPARE(wl::test::RawSocket::countResponses(three), 3);
        // The health answer, with ok right after its headers, must come after the first lookup's
        // hello. If it is missing, indexOf gives -1 and the check fails as well.
        QVERIFY(three.indexOf("\r\n\r\nok") > three.indexOf("hello"));
        // Range is ignored: the whole answer, 200.
        wl::test::RawSocket ranged(port);
        ranged.send("GET /api/v1/translation?kind=prefix&engine=&tone=concise&query=hello HTTP/1.1\r\nHost: "
                    "127.0.0.1\r\nRange: bytes=0-10\r\n\r\n");
        const QByteArray whole = ranged.readResponses(1, 5000);
        QVERIFY2(whole.startsWith("HTTP/1.1 200"), whole.left(100).constData());
        // The range 0-10 covers 11 bytes, so a body longer than that shows the answer was not cut
        // down to it.
        QVERIFY(whole.mid(whole.indexOf("\r\n\r\n") + 4).size() > 11);

        daemon.terminate();
        QVERIFY(daemon.waitForFinished(5000)); // within 2 s when measured (bench_wordlarkd_soak)
        QCOMPARE(daemon.exitStatus(), QProcess::NormalExit);
        QCOMPARE(daemon.exitCode(), 0);
        // Once the process has exited, each held connection must be seen as closed from the
        // client's side too.
        for (auto &socket : held)
            QVERIFY(socket->waitClosed(2000));
    }

    // SIGTERM again and again while clients pipeline lookups, go away mid-request, trickle or
    // flood headers and leave answers unread: every time the server exits normally with 0.
    void wordlarkdExitsCleanlyOnSigtermUnderLoad()
    {
        for (int round = 0; round < 20; ++round) {
            const int port = freePort();
            QProcess daemon;
            daemon.setProcessChannelMode(QProcess::ForwardedChannels);
            daemon.start(QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlarkd"),
                         {"--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--db", m_db, "--threads", "2"});
            QVERIFY(daemon.waitForStarted());
            httplib::Client probe("127.0.0.1", port);
            QTRY_VERIFY_WITH_TIMEOUT(bool(probe.Get("/healthz")), 10000);
            // Five clients, matching the five manners of loadWordlarkd, against two threads. Seeds
            // start five apart (0, 5, up to 95), which leaves room for a distinct seed per client
            // and round. The load lives until the end of the round, so SIGTERM arrives while the
            // clients are active.
            const ClientLoad load(loadWordlarkd, port, 5, unsigned(round * 5));
            // The number of answers to wait for moves from 3 in round 0 to 13 in round 10 and
            // starts again at 3 in round 11, so the signal hits the server at varying points of
            // its work.
            QTRY_VERIFY(load.answered() >= 3 + round % 11);
            daemon.terminate();
            QVERIFY(daemon.waitForFinished(10000));
            QCOMPARE(daemon.exitStatus(), QProcess::NormalExit);
            QCOMPARE(daemon.exitCode(), 0);
        }
    }

    void wordlarkdRefusesAMissingDatabase()
    {
        QProcess daemon;
        // The output is not forwarded here, unlike in the other daemon tests, because the error
        // text is read from the process below and must name the path that could not be opened.
        daemon.start(QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlarkd"),
                     {"--listen", QStringLiteral("127.0.0.1:%1").arg(freePort()), "--db", "/nonexistent/dict.sqlite"});
        QVERIFY(daemon.waitForFinished(10000));
        QCOMPARE(daemon.exitCode(), 1);
        QVERIFY(QString::fromUtf8(daemon.readAllStandardError()).contains("/nonexistent/dict.sqlite"));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The class with Q_OBJECT is
// defined in this source file, which is why the generated moc file is included after it.
QTEST_GUILESS_MAIN(TestLookupServer)
#include "tst_lookup_server.moc"
