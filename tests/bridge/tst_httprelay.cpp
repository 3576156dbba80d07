/*
 * Sends requests through HttpRelay to a small HTTP server on the loopback interface and checks
 * both ends: the result the caller gets and the request the server recorded. A test usually
 * installs a handler that turns each request seen into a canned reply, then calls fetch() or
 * fetchTyped(), and only then reads requests() or connections(). Both helpers meet the same
 * failures: fetch() gives a message starting with "request: ", fetchTyped() an error with kind,
 * status, detail and wait. One relay serves most tests while the server is replaced around each
 * data row, so the records start empty; tests about timeouts or shutdown build a relay of their
 * own.
 */
#include "bridge/HttpRelay.h"
#include "support/LocalProxy.h"
#include "support/LoopbackHttpServer.h"
#include "support/RelayFetch.h"

#include <QElapsedTimer>
#include <QTemporaryFile>
#include <QTest>

#include <atomic>

using namespace wl;
using namespace wl::test;
using Headers = QList<QPair<QString, QString>>;

namespace {

// "/hop/N" redirects to "/hop/N-1" until N is 0, which answers "arrived".
CannedReply hops(const SeenRequest &req)
{
    // Any other path is a 404, so a redirect resolved to the wrong address fails the test instead
    // of passing as an arrival.
    if (!req.target.startsWith("/hop/"))
        return {404, {}, "no such path"};
    // Skips the five characters of "/hop/", so "/hop/10" gives 10. toInt() returns 0 for text that
    // is no number, which would read as the last hop.
    const int left = req.target.mid(5).toInt();
    if (left == 0)
        return {200, {}, "arrived"};
    // The Location is a path without scheme or host, so the relay has to resolve it against the
    // URL it has just fetched.
    return {302, {{"Location", "/hop/" + QByteArray::number(left - 1)}}, {}};
}

} // namespace

class TestHttpRelay : public QObject
{
    Q_OBJECT

    HttpRelay m_relay;
    // Null outside a running test. Qt Test calls init() and cleanup() around each data row, not
    // just around each function, so no row sees the requests or the handler of the one before.
    std::unique_ptr<LoopbackHttpServer> m_server;

private slots:
    // Must come before the first fetch: a proxy taken from the environment would stand between the
    // relay and the loopback server and change what both of them see.
    void initTestCase() { clearProxyEnvironment(); }

    void init() { m_server = std::make_unique<LoopbackHttpServer>(); }
    void cleanup() { m_server.reset(); }

    // Status and charset decide between the body as result and the body as error.
    void responses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        // The decoded body when ok is true, otherwise the whole error message with its "request: "
        // prefix.
        QTest::addColumn<QString>("text");

        // Two bytes for each character. Read as UTF-8 they are malformed, so the rows using them
        // pass only when the declared charset is honoured.
        const QByteArray gbk("\xD6\xD0\xCE\xC4"); // 中文
        QTest::newRow("200 with body") << 200 << QByteArray("text/plain") << QByteArray("hello") << true << "hello";
        // An empty body is a valid result with status 200, not an error.
        QTest::newRow("200 empty body") << 200 << QByteArray() << QByteArray() << true << "";
        QTest::newRow("200 utf-8 json") << 200 << QByteArray("application/json; charset=utf-8")
                                        << QByteArray("{\"w\":\"中\"}") << true << QStringLiteral("{\"w\":\"中\"}");
        // Of the statuses tried here only 200 succeeds; other 2xx codes such as 201 and 204 fail
        // like a 404 does.
        QTest::newRow("201 is a failure")
            << 201 << QByteArray("text/plain") << QByteArray("made") << false << "request: made";
        // With no body to quote, the message is the bare prefix.
        QTest::newRow("204 empty") << 204 << QByteArray() << QByteArray() << false << "request: ";
        QTest::newRow("404 empty") << 404 << QByteArray() << QByteArray() << false << "request: ";
        QTest::newRow("404 with body") << 404 << QByteArray("text/plain") << QByteArray("not here") << false
                                       << "request: not here";
        QTest::newRow("500 short text") << 500 << QByteArray("text/plain") << QByteArray("boom") << false
                                        << "request: boom";
        // Without a Location there is nothing to follow, so the redirect status is treated as a
        // failure and its body becomes the detail.
        QTest::newRow("302 without location")
            << 302 << QByteArray() << QByteArray("moved") << false << "request: moved";
        QTest::newRow("GBK") << 200 << QByteArray("text/plain; charset=GBK") << gbk << true << QStringLiteral("中文");
        // The parameter name is matched in any case, the quotes are removed and the parameter
        // after it is ignored.
        QTest::newRow("gbk quoted") << 200 << QByteArray("text/html; Charset=\"gbk\"; q=1") << gbk << true
                                    << QStringLiteral("中文");
        // The byte pair 81 40 exists in GBK but not in GB2312, so text labelled gb2312 has to be
        // decoded with the larger set.
        QTest::newRow("gb2312 label, gbk text")
            << 200 << QByteArray("text/plain;charset=gb2312") << QByteArray("\x81\x40") << true << QStringLiteral("丂");
        QTest::newRow("500 GBK body") << 500 << QByteArray("text/plain; charset=gbk") << gbk << false
                                      << QStringLiteral("request: 中文");
        // The literal is split because "b" is a hex digit: written together, the escape would take
        // it in as part of its number. The malformed byte becomes U+FFFD and the rest of the text
        // survives.
        QTest::newRow("bad utf-8 without charset") << 200 << QByteArray("text/plain")
                                                   << QByteArray("a\xFF"
                                                                 "b")
                                                   << true << QStringLiteral("a\uFFFDb");
        // The first two bytes of a three-byte character. The incomplete sequence gives one
        // replacement character, not one for each byte.
        QTest::newRow("utf-8 cut short") << 200 << QByteArray() << QByteArray("ok\xE4\xB8") << true
                                         << QStringLiteral("ok\uFFFD");
        QTest::newRow("unknown charset reads as utf-8") << 200 << QByteArray("text/plain; charset=x-no-such-set")
                                                        << QByteArray("中") << true << QStringLiteral("中");
        // A lone E9 is malformed UTF-8, so the é shows that the declared charset was used.
        QTest::newRow("latin-1") << 200 << QByteArray("text/plain; charset=ISO-8859-1") << QByteArray("caf\xE9") << true
                                 << QStringLiteral("café");
        // The byte order mark wins over the declared gbk, and is itself removed from the text.
        QTest::newRow("utf-8 byte order mark")
            << 200 << QByteArray("text/plain; charset=gbk") << QByteArray("\xEF\xBB\xBFhi") << true << "hi";
    }

    void responses()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, text);

        m_server->setHandler([=](const SeenRequest &) {
            CannedReply r{status, {}, body};
            // An empty column stands for a reply without the header, not for a header with an
            // empty value.
            if (!contentType.isEmpty())
                r.headers.append({"Content-Type", contentType});
            return r;
        });
        const Result<QString> r = fetch(m_relay, relayRequest(m_server->url("/x")));
        // A failed QCOMPARE leaves the test, so the next line reads only the side of the result
        // that exists.
        QCOMPARE(r.has_value(), ok);
        QCOMPARE(ok ? *r : r.error(), text);
    }

    // The typed failure: the kind a view needs (a refused key, a rate limit with its wait, any
    // other status with its code), the decoded body as detail; send() reads "request: " + detail.
    void typedStatusFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("retryAfter"); // header value, "" for none
        QTest::addColumn<ServiceError::Kind>("kind");
        // -1 means that no wait is known.
        QTest::addColumn<int>("retrySeconds");
        QTest::newRow("401") << 401 << QByteArray() << ServiceError::Kind::Unauthorized << -1;
        QTest::newRow("403") << 403 << QByteArray() << ServiceError::Kind::Unauthorized << -1;
        QTest::newRow("429 with wait") << 429 << QByteArray("7") << ServiceError::Kind::RateLimited << 7;
        // Retry-After may also hold a date. That form is not turned into seconds, so the failure
        // is still a rate limit but without a wait.
        QTest::newRow("429 with a date") << 429 << QByteArray("Wed, 21 Oct 2015 07:28:00 GMT")
                                         << ServiceError::Kind::RateLimited << -1;
        QTest::newRow("404") << 404 << QByteArray() << ServiceError::Kind::HttpStatus << -1;
        // The wait is reported for rate limits only: this 503 carries a valid "5" and still gives
        // -1.
        QTest::newRow("503 with wait") << 503 << QByteArray("5") << ServiceError::Kind::HttpStatus << -1;
    }

    void typedStatusFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, retryAfter);
        QFETCH(ServiceError::Kind, kind);
        QFETCH(int, retrySeconds);
        m_server->setHandler([=](const SeenRequest &) {
            // Non-ASCII text, so the detail also shows that error bodies pass through the charset
            // decoding.
            CannedReply r{status, {{"Content-Type", "text/plain; charset=utf-8"}}, "没有"};
            if (!retryAfter.isEmpty())
                r.headers.append({"Retry-After", retryAfter});
            return r;
        });
        const ServiceResult<QString> r = fetchTyped(m_relay, relayRequest(m_server->url("/x")));
        QVERIFY(!r.has_value());
        QCOMPARE(r.error().kind, kind);
        // The code is kept whatever the kind, so a 401 and a 403 can be told apart although both
        // are Unauthorized.
        QCOMPARE(r.error().httpStatus, status);
        QCOMPARE(r.error().detail, QStringLiteral("没有"));
        QCOMPARE(r.error().retryAfterSeconds, retrySeconds);
        // message() puts "Error: " in front of the text that send() would report for the same
        // failure.
        QCOMPARE(r.error().message(), QStringLiteral("Error: request: 没有"));
    }

    // What the server receives: method as written, lower-case header names, the default
    // accept, no user-agent, the body for every method.
    void sentRequest_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Headers>("headers");
        QTest::addColumn<QByteArray>("accept");
        QTest::addColumn<QByteArray>("contentLength"); // null: header absent
        QTest::addColumn<QByteArray>("contentType");   // null: header absent

        const QByteArray absent;
        // Some HTTP clients announce a large body with "Expect: 100-continue" and hold it back
        // until the server agrees. This size gives such behaviour a chance to show, and
        // sentRequest() checks that no such header is sent.
        const QByteArray big(5000, 'x');
        QTest::newRow("GET") << "GET" << QByteArray() << Headers{} << QByteArray("*/*") << absent << absent;
        QTest::newRow("GET with body") << "GET" << QByteArray("abc") << Headers{} << QByteArray("*/*")
                                       << QByteArray("3") << absent;
        // Methods are case-sensitive, so "get" does not count as GET. It shows in the length: an
        // empty body is announced as 0 here, while GET sends no Content-Length at all.
        QTest::newRow("lower-case get is its own method")
            << "get" << QByteArray() << Headers{} << QByteArray("*/*") << QByteArray("0") << absent;
        QTest::newRow("extension method")
            << "PURGE" << QByteArray("p") << Headers{} << QByteArray("*/*") << QByteArray("1") << absent;
        // An empty POST still announces its length, unlike an empty GET or DELETE.
        QTest::newRow("POST empty") << "POST" << QByteArray() << Headers{} << QByteArray("*/*") << QByteArray("0")
                                    << absent;
        QTest::newRow("POST json") << "POST" << QByteArray("{\"a\":1}") << Headers{{"Content-Type", "application/json"}}
                                   << QByteArray("*/*") << QByteArray("7") << QByteArray("application/json");
        // A Content-Type from the caller is sent even when there is no body for it to describe.
        QTest::newRow("GET with the lookup client's header")
            << "GET" << QByteArray() << Headers{{"Content-Type", "application/json"}} << QByteArray("*/*") << absent
            << QByteArray("application/json");
        QTest::newRow("caller's Accept replaces the default")
            << "GET" << QByteArray() << Headers{{"Accept", "application/json"}} << QByteArray("application/json")
            << absent << absent;
        QTest::newRow("large PUT, no 100-continue")
            << "PUT" << big << Headers{} << QByteArray("*/*") << QByteArray("5000") << absent;
        // Two characters but six bytes: the length counts the bytes of the body, which are sent
        // without conversion.
        QTest::newRow("utf-8 body bytes as they are")
            << "PATCH" << QByteArray("中文") << Headers{} << QByteArray("*/*") << QByteArray("6") << absent;
        QTest::newRow("DELETE") << "DELETE" << QByteArray() << Headers{} << QByteArray("*/*") << absent << absent;
    }

    void sentRequest()
    {
        QFETCH(QString, method);
        QFETCH(QByteArray, body);
        QFETCH(Headers, headers);
        QFETCH(QByteArray, accept);
        QFETCH(QByteArray, contentLength);
        QFETCH(QByteArray, contentType);

        const Result<QString> r = fetch(m_relay, relayRequest(m_server->url("/seen"), method, body, headers));
        // error() may be read only on a failed result, so the message is chosen by a condition;
        // the same pattern returns in the tests below.
        QVERIFY2(r.has_value(), r ? "" : qPrintable(r.error()));
        // No handler is installed in this test, and "ok" is what the server answers then.
        QCOMPARE(*r, QStringLiteral("ok"));
        const auto seen = m_server->requests();
        // Exactly one request: nothing is probed beforehand and nothing is repeated.
        QCOMPARE(seen.size(), 1);
        const SeenRequest &req = seen.first();
        QCOMPARE(req.method, method.toUtf8());
        QCOMPARE(req.target, QByteArray("/seen"));
        QCOMPARE(req.body, body);
        // A count of one shows that a caller's Accept takes the place of the default instead of
        // being sent beside it.
        QCOMPARE(req.headerCount("accept"), 1);
        QCOMPARE(req.header("accept"), accept);
        QCOMPARE(req.headerCount("user-agent"), 0);
        QCOMPARE(req.headerCount("expect"), 0);
        QCOMPARE(req.header("content-length"), contentLength);
        QCOMPARE(req.header("content-type"), contentType);
        // Looks at the raw head, since header() alone would not show how a name was spelt. The
        // leading line break ties the match to the start of a header line.
        for (const auto &[name, value] : headers)
            QVERIFY2(req.head.contains("\r\n" + name.toLower().toUtf8() + ": " + value.toUtf8()), req.head.constData());
    }

    void headerNamesLowerCase()
    {
        const Headers headers{{"X-Custom-Thing", "Value Kept AS IS"}, {"X-Empty", ""}, {"x-utf8", "中"}};
        const Result<QString> r = fetch(m_relay, relayRequest(m_server->url("/"), "GET", {}, headers));
        QVERIFY2(r.has_value(), r ? "" : qPrintable(r.error()));
        const SeenRequest req = m_server->requests().value(0);
        QVERIFY2(req.head.contains("\r\nx-custom-thing: Value Kept AS IS"), req.head.constData());
        // contains() is case-sensitive, so this rules out a second copy under the caller's
        // spelling.
        QVERIFY(!req.head.contains("X-Custom-Thing"));
        // Counted because a null and an empty QByteArray compare equal, so comparing the value
        // alone could not show that the header was sent.
        QCOMPARE(req.headerCount("x-empty"), 1);
        QCOMPARE(req.header("x-empty"), QByteArray(""));
        // Header values go out as UTF-8 bytes.
        QCOMPARE(req.header("x-utf8"), QByteArray("中"));
    }

    void headRequest_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no body") << QByteArray();
        // Neither the body nor a Content-Length may reach the server: a length without the bytes
        // would leave it waiting for them.
        QTest::newRow("with a body, which HEAD does not carry") << QByteArray("dropped");
    }

    // The answer to HEAD announces a length but carries no body: nothing to wait for.
    void headRequest()
    {
        QFETCH(QByteArray, body);
        m_server->setHandler([](const SeenRequest &) {
            return CannedReply{200, {}, "body the client must not wait for"};
        });
        // A relay that waited for the announced body would run into a time limit instead of
        // returning an empty result.
        const Result<QString> r =
            fetch(m_relay, relayRequest(m_server->url("/"), "HEAD", body), std::chrono::seconds(10));
        QVERIFY2(r.has_value(), r ? "" : qPrintable(r.error()));
        QCOMPARE(*r, QString());
        const SeenRequest seen = m_server->requests().value(0);
        QCOMPARE(seen.method, QByteArray("HEAD"));
        QCOMPARE(seen.body, QByteArray());
        // isNull() tells a missing header from an empty one, which a comparison with an empty
        // QByteArray would not.
        QVERIFY(seen.header("content-length").isNull());
    }

    // A relay that goes away answers every call still in flight, once, as failed.
    void shutdownAnswersCallsInFlight()
    {
        // A silent reply is never sent, which keeps the call in flight until the relay is
        // destroyed.
        m_server->setHandler([](const SeenRequest &) {
            CannedReply r;
            r.silent = true;
            return r;
        });
        // A relay of its own, because this test destroys it and m_relay has to serve the tests
        // that follow.
        auto relay = std::make_unique<HttpRelay>();
        std::atomic_int answers{0};
        QString error;
        relay->send(relayRequest(m_server->url("/")), [&](Result<QString> r) {
            error = r ? QStringLiteral("resolved") : r.error();
            ++answers;
        });
        // Makes sure the request has reached the server, so the reset meets a call that is waiting
        // for its answer and not one still being set up.
        QVERIFY(m_server->waitForRequests(1));
        relay.reset();
        // Read without any waiting: the callback must have run, exactly once, by the time the
        // destructor returns.
        QCOMPARE(answers.load(), 1);
        QVERIFY2(error.startsWith(QLatin1String("request: ")), qPrintable(error));
    }

    // Bad method or header: the fixed message, and nothing leaves the process.
    void rejections_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("method");
        QTest::addColumn<Headers>("headers");
        QTest::addColumn<QString>("error");

        // A placeholder that rejections() swaps for the real address. Qt Test calls the data
        // function before init(), so no server exists yet and its port is unknown.
        const QString here = QStringLiteral("SERVER");
        const QString badMethod = QStringLiteral("request: invalid HTTP method");
        const QString badName = QStringLiteral("request: invalid HTTP header name");
        const QString badValue = QStringLiteral("request: failed to parse header value");
        // clang-format off
        QTest::newRow("empty method") << here << "" << Headers{} << badMethod;
        QTest::newRow("space in method") << here << "GE T" << Headers{} << badMethod;
        // Accepted as it is, this method would finish the request line by itself and add a header
        // line of its own.
        QTest::newRow("line break in method") << here << "GET / HTTP/1.1\r\nX-Injected: 1\r\n" << Headers{} << badMethod;
        QTest::newRow("non-ascii method") << here << QStringLiteral("GÉT") << Headers{} << badMethod;
        QTest::newRow("space in header name") << here << "GET" << Headers{{"Bad Name", "v"}} << badName;
        QTest::newRow("empty header name") << here << "GET" << Headers{{"", "v"}} << badName;
        QTest::newRow("colon in header name") << here << "GET" << Headers{{"a:b", "v"}} << badName;
        QTest::newRow("non-ascii header name") << here << "GET" << Headers{{QStringLiteral("naïve"), "v"}} << badName;
        // A line feed would end the header early and turn the rest of the value into another
        // header.
        QTest::newRow("line feed in value") << here << "GET" << Headers{{"X-A", "a\nX-Injected: 1"}} << badValue;
        QTest::newRow("carriage return in value") << here << "GET" << Headers{{"X-A", "a\rb"}} << badValue;
        // The length is passed explicitly because a plain C string would end at the NUL and leave
        // only "a".
        QTest::newRow("NUL in value") << here << "GET" << Headers{{"X-A", QString::fromLatin1("a\0b", 3)}} << badValue;
        QTest::newRow("DEL in value") << here << "GET" << Headers{{"X-A", "a\x7f"}} << badValue;
        // Both the method and the URL are unacceptable here. The expected message fixes the order
        // of the checks: the method comes before the URL.
        QTest::newRow("method before URL") << "file:///etc/passwd" << "" << Headers{} << badMethod;
        // Headers, too, are checked before the URL, so the message is about the value and not
        // about the scheme.
        QTest::newRow("header before URL") << "gopher://127.0.0.1/" << "GET" << Headers{{"X-A", "\n"}} << badValue;
        // Headers that frame the message: a caller's "Content-Length: 0" with a body would
        // send the body as a second request on the connection.
        for (const char *name : {"Content-Length", "transfer-encoding", "Host", "Connection", "UPGRADE"}) {
            // The names come in mixed case on purpose: the check must ignore case, and the message
            // repeats the name as the caller wrote it.
            QTest::addRow("framing header %s", name)
                << here << "POST" << Headers{{QString::fromLatin1(name), "0"}}
                << QStringLiteral("request: header not allowed: %1 (the relay frames the message itself)").arg(QLatin1String(name));
            // clang-format on
        }
    }

    void rejections()
    {
        QFETCH(QString, url);
        QFETCH(QString, method);
        QFETCH(Headers, headers);
        QFETCH(QString, error);
        if (url == QLatin1String("SERVER"))
            url = m_server->url("/");

        const Result<QString> r = fetch(m_relay, relayRequest(url, method, "body", headers));
        QVERIFY(!r.has_value());
        QCOMPARE(r.error(), error);
        // Waits up to 200 ms for a connection and expects none. Looking at connections and not at
        // requests also catches a relay that connects first and checks afterwards.
        QVERIFY(!m_server->waitForConnections(1, 200));
    }

    void tabInHeaderValueIsFine()
    {
        // The tab is the one control character allowed inside a header value, the counterpart to
        // the line breaks, NUL and DEL refused in rejections_data().
        const Result<QString> r = fetch(m_relay, relayRequest(m_server->url("/"), "GET", {}, {{"X-Tab", "a\tb"}}));
        QVERIFY2(r.has_value(), r ? "" : qPrintable(r.error()));
        QCOMPARE(m_server->requests().value(0).header("x-tab"), QByteArray("a\tb"));
    }

    // Only http and https are ever fetched: other schemes fail and read nothing, also when
    // a redirect points at them.
    void otherSchemesRefused_data()
    {
        QTest::addColumn<QString>("url");      // %PORT: the server, %FILE: a file with a secret
        QTest::addColumn<QString>("location"); // where the server redirects, or empty
        QTest::addColumn<int>("requests");     // what the server should see

        // clang-format off
        QTest::newRow("file") << "file://%FILE" << "" << 0;
        // Schemes are case-insensitive, so the refusal must not depend on the spelling.
        QTest::newRow("file, upper case") << "FILE://%FILE" << "" << 0;
        // The address is that of the live test server, so a relay that did speak this protocol
        // would show up as a connection.
        QTest::newRow("ftp") << "ftp://127.0.0.1:%PORT/x" << "" << 0;
        QTest::newRow("gopher") << "gopher://127.0.0.1:%PORT/x" << "" << 0;
        QTest::newRow("dict") << "dict://127.0.0.1:%PORT/d:x" << "" << 0;
        // A missing scheme is an error; http is not assumed.
        QTest::newRow("no scheme") << "127.0.0.1:%PORT/x" << "" << 0;
        QTest::newRow("not a URL") << "not a url" << "" << 0;
        QTest::newRow("empty URL") << "" << "" << 0;
        // One request is expected, the first hop itself. The target named in its Location must not
        // be opened.
        QTest::newRow("redirect to file") << "http://127.0.0.1:%PORT/go" << "file://%FILE" << 1;
        QTest::newRow("redirect to ftp") << "http://127.0.0.1:%PORT/go" << "ftp://127.0.0.1:%PORT/x" << 1;
        QTest::newRow("redirect to gopher") << "http://127.0.0.1:%PORT/go" << "gopher://127.0.0.1:%PORT/x" << 1;
    }

    void otherSchemesRefused()
    {
        QFETCH(QString, url);
        // clang-format on
        QFETCH(QString, location);
        QFETCH(int, requests);

        // A real, readable file, so a relay that did follow file URLs would have something to
        // return and the check on the error text could fail.
        QTemporaryFile secret;
        QVERIFY(secret.open());
        secret.write("top-secret-content");
        // Without the flush the text could still sit in the buffer, and a read of the file would
        // find nothing to give away.
        secret.flush();
        // Takes the string by value because replace() changes it in place. The placeholders are
        // needed since neither the port nor the file name is known when the rows are built.
        auto fill = [&](QString s) {
            return s.replace(QLatin1String("%PORT"), QString::number(m_server->port()))
                .replace(QLatin1String("%FILE"), secret.fileName());
        };
        const QByteArray target = fill(location).toUtf8();
        m_server->setHandler([target](const SeenRequest &) {
            return CannedReply{302, {{"Location", target}}, "moved"};
        });

        const Result<QString> r = fetch(m_relay, relayRequest(fill(url)));
        QVERIFY(!r.has_value());
        QVERIFY2(r.error().startsWith(QLatin1String("request: ")), qPrintable(r.error()));
        // "request: " is 9 characters long, so a longer message has a cause after the prefix.
        QVERIFY2(r.error().size() > 9, "the cause is named");
        QVERIFY(!r.error().contains(QLatin1String("top-secret")));
        // Gives a stray connection time to arrive before the counts are read.
        QTest::qWait(100);
        QCOMPARE(m_server->requests().size(), requests);
        // Connections are counted as well as requests, because a client of another protocol could
        // connect without sending anything the server records as an HTTP request.
        QCOMPARE(m_server->connections().size(), requests);
    }

    void redirects_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("ok");
        QTest::newRow("none") << 0 << true;
        QTest::newRow("one") << 1 << true;
        // The limit itself: ten redirects are followed, an eleventh is an error.
        QTest::newRow("ten") << 10 << true;
        QTest::newRow("eleven") << 11 << false;
    }

    void redirects()
    {
        QFETCH(int, count);
        QFETCH(bool, ok);
        m_server->setHandler(hops);
        const Result<QString> r = fetch(m_relay, relayRequest(m_server->url(QStringLiteral("/hop/%1").arg(count))));
        QCOMPARE(r.has_value(), ok);
        if (ok) {
            QCOMPARE(*r, QStringLiteral("arrived"));
            // Each hop is one request and the final answer another: "/hop/10" is followed by 9, 8
            // and so on down to 0, eleven in all.
            QCOMPARE(m_server->requests().size(), count + 1);
        } else {
            QVERIFY2(r.error().startsWith(QLatin1String("request: ")) && r.error().contains(QLatin1String("redirect")),
                     qPrintable(r.error()));
            // Starting at "/hop/11", the requests run from 11 down to 1; the redirect to "/hop/0"
            // is the eleventh and is not followed.
            QCOMPARE(m_server->requests().size(), 11); // ten followed, the eleventh not
        }
    }

    // 301/302/303 turn into a plain GET without content; 307/308 repeat the request.
    void redirectMethods_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("nextMethod");
        QTest::addColumn<QByteArray>("nextBody");

        QTest::newRow("301 POST") << 301 << "POST" << QByteArray("GET") << QByteArray();
        QTest::newRow("302 POST") << 302 << "POST" << QByteArray("GET") << QByteArray();
        QTest::newRow("303 PUT") << 303 << "PUT" << QByteArray("GET") << QByteArray();
        // The method stays GET, yet the body is still dropped: the rewrite removes the content
        // whatever the method was.
        QTest::newRow("302 GET with body") << 302 << "GET" << QByteArray("GET") << QByteArray();
        QTest::newRow("307 POST") << 307 << "POST" << QByteArray("POST") << QByteArray("payload");
        // The repeated request keeps the method exactly as written, without raising it to upper
        // case.
        QTest::newRow("308 lower-case put") << 308 << "put" << QByteArray("put") << QByteArray("payload");
    }

    void redirectMethods()
    {
        QFETCH(int, status);
        QFETCH(QString, method);
        QFETCH(QByteArray, nextMethod);
        QFETCH(QByteArray, nextBody);
        m_server->setHandler([status](const SeenRequest &req) {
            // Only the first address redirects, so the recorded requests are exactly the original
            // and the one made from it.
            if (req.target == "/first")
                return CannedReply{status, {{"Location", "/second"}}, {}};
            return CannedReply{200, {}, "second"};
        });
        const Result<QString> r =
            fetch(m_relay, relayRequest(m_server->url("/first"), method, "payload", {{"Content-Type", "text/plain"}}));
        QVERIFY2(r.has_value(), r ? "" : qPrintable(r.error()));
        QCOMPARE(*r, QStringLiteral("second"));
        const auto seen = m_server->requests();
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[1].method, nextMethod);
        QCOMPARE(seen[1].body, nextBody);
        // Content-Type describes the body, so it has to go when the body goes and stay when the
        // body is repeated.
        QCOMPARE(seen[1].headerCount("content-type"), nextBody.isEmpty() ? 0 : 1);
    }

    // Credentials meant for one origin are not handed to another on a redirect.
    void credentialsStayWithTheirOrigin_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("kept");
        QTest::newRow("same origin") << "127.0.0.1" << true;
        // Same port and only another name for the loopback host, so origins are compared by the
        // host as written and not by the address behind it.
        QTest::newRow("other host") << "localhost" << false;
    }

    void credentialsStayWithTheirOrigin()
    {
        QFETCH(QString, host);
        QFETCH(bool, kept);
        // An absolute URL, because the redirect has to be able to name another host.
        const QByteArray next = QStringLiteral("http://%1:%2/second").arg(host).arg(m_server->port()).toUtf8();
        m_server->setHandler([next](const SeenRequest &req) {
            if (req.target == "/first") // 307: the request is repeated as it was
                return CannedReply{307, {{"Location", next}}, {}};
            return CannedReply{200, {}, "second"};
        });
        const Headers headers{{"Authorization", "Bearer secret"},
                              {"Cookie", "s=1"},
                              {"X-Api-Key", "k"},
                              {"Accept", "text/plain"},
                              {"Content-Type", "text/plain"}};
        const Result<QString> r = fetch(m_relay, relayRequest(m_server->url("/first"), "GET", {}, headers));
        QVERIFY2(r.has_value(), r ? "" : qPrintable(r.error()));
        // value(1) is the request made after the redirect; if there were none it would give a
        // default SeenRequest instead of reading past the end.
        const SeenRequest second = m_server->requests().value(1);
        // Any caller header can hold a credential: only the content's description crosses.
        for (const char *name : {"authorization", "cookie", "x-api-key"})
            QVERIFY2(second.header(name).isNull() == !kept, name);
        // These two cross to the other host as well, so this check and the next hold for both
        // rows.
        QCOMPARE(second.header("accept"), QByteArray("text/plain"));
        QCOMPARE(second.header("content-type"), QByteArray("text/plain"));
    }

    // The body is capped, whether its length is announced or it just keeps coming.
    void largeResponseIsRefused_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("ok");
        // 33,554,432 bytes. A body of exactly this size is accepted and one byte more is refused,
        // which pins the comparison on both paths.
        const int cap = 32 * 1024 * 1024;
        QTest::newRow("announced, at the cap") << true << cap << true;
        QTest::newRow("announced, over") << true << cap + 1 << false;
        QTest::newRow("unannounced, at the cap") << false << cap << true;
        QTest::newRow("unannounced, over") << false << cap + 1 << false;
    }
    void largeResponseIsRefused()
    {
        QFETCH(bool, announced);
        QFETCH(int, size);
        QFETCH(bool, ok);
        m_server->setHandler([announced, size](const SeenRequest &) {
            CannedReply reply{200, {}, QByteArray(size, 'a')};
            // An unframed reply tells the relay no length beforehand, so the limit can only be
            // applied by counting the bytes as they arrive.
            reply.unframed = !announced;
            return reply;
        });
        const Result<QString> r = fetch(m_relay, relayRequest(m_server->url("/")));
        QCOMPARE(r.has_value(), ok);
        if (ok)
            QCOMPARE(r->size(), size);
        else
            QCOMPARE(r.error(), QStringLiteral("request: response larger than 32 MiB"));
    }

    // Every call opens its own connection, even to the same server right after another.
    void freshConnectionPerCall()
    {
        m_server->setKeepAlive(true); // the server would take more requests on the same connection
        for (int i = 0; i < 3; ++i)
            QVERIFY(fetch(m_relay, relayRequest(m_server->url("/"))).has_value());
        const auto seen = m_server->requests();
        QCOMPARE(seen.size(), 3);
        // Three calls made one after the other must give three connections although the server
        // offers to keep each one open.
        QCOMPARE(m_server->connections().size(), 3);
        QVERIFY(seen[0].connection != seen[1].connection && seen[1].connection != seen[2].connection);
    }

    void timeout_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("server never answers") << true;
        QTest::newRow("server answers too late") << false;
    }

    void timeout()
    {
        QFETCH(bool, silent);
        // A relay with a limit of 600 ms, built here so that the other tests keep the default of
        // m_relay.
        HttpRelay quick(std::chrono::milliseconds(600));
        m_server->setHandler([silent](const SeenRequest &) {
            CannedReply r{200, {}, "late"};
            r.silent = silent;
            // Has to lie well beyond the 600 ms limit, so that the relay gives up before the
            // answer is sent.
            r.delayMs = 3000;
            return r;
        });
        // The 10 s are the helper's own patience. It must exceed the relay's limit, or the helper
        // would give up first and the error would not be the relay's.
        const Result<QString> r = fetch(quick, relayRequest(m_server->url("/")), std::chrono::seconds(10));
        QVERIFY(!r.has_value());
        QVERIFY2(r.error().startsWith(QLatin1String("request: ")) && r.error().contains(QLatin1String("timed out")),
                 qPrintable(r.error()));
        // A second call, since a result from fetch() carries only the text and not the kind.
        const ServiceResult<QString> typed =
            fetchTyped(quick, relayRequest(m_server->url("/")), std::chrono::seconds(10));
        QVERIFY(!typed.has_value());
        QCOMPARE(typed.error().kind, ServiceError::Kind::Timeout);
    }

    void connectionRefused()
    {
        // Read before the reset, as the server object is gone afterwards. Using the port it has
        // just given up makes it likely that nobody else listens there.
        const quint16 port = m_server->port();
        m_server.reset(); // nothing listens there any more
        const Result<QString> r = fetch(m_relay, relayRequest(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
        QVERIFY(!r.has_value());
        QVERIFY2(r.error().startsWith(QLatin1String("request: ")) && r.error().size() > 9, qPrintable(r.error()));
        const ServiceResult<QString> typed =
            fetchTyped(m_relay, relayRequest(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
        QVERIFY(!typed.has_value());
        // Nothing answered, so this is a failure of the connection: neither an HTTP status nor a
        // timeout.
        QCOMPARE(typed.error().kind, ServiceError::Kind::Transport);
        m_server = std::make_unique<LoopbackHttpServer>();
    }

    // Waiting calls hold no thread: fifty slow answers overlap, and a quick call made while
    // they wait is answered first.
    void slowCallsDoNotBlockOthers()
    {
        m_server->setHandler([](const SeenRequest &req) {
            // The reply repeats the requested path, so each callback can check that it got the
            // answer to its own call and not to another's.
            CannedReply r{200, {}, req.target};
            if (req.target.startsWith("/slow"))
                r.delayMs = 2000;
            return r;
        });
        constexpr int kSlow = 50;
        // The counters are atomic so that the callbacks may run on a different thread from the one
        // that polls them.
        std::atomic_int slowDone{0};
        std::atomic_int slowOk{0};
        // Starts at -1, a value no count can have, so 0 below can only come from the reading taken
        // after the quick call.
        std::atomic_int slowDoneWhenQuickArrived{-1};
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kSlow; ++i) {
            // The index is captured by value because the loop variable moves on long before the
            // answer comes; the counters are captured by reference.
            m_relay.send(relayRequest(m_server->url(QStringLiteral("/slow/%1").arg(i))), [&, i](Result<QString> r) {
                if (r && *r == QStringLiteral("/slow/%1").arg(i))
                    ++slowOk;
                // Raised last, so once slowDone reaches 50 every callback has already added its
                // part to slowOk.
                ++slowDone;
            });
        }
        // Without this wait the quick call could overtake slow ones that had not been sent yet,
        // which would prove nothing about waiting calls.
        QVERIFY(m_server->waitForRequests(kSlow, 10000)); // all fifty are waiting on the server
        const Result<QString> quick = fetch(m_relay, relayRequest(m_server->url("/quick")), std::chrono::seconds(10));
        // Taken right after the quick answer, before any check can spend time in which a slow call
        // might finish.
        slowDoneWhenQuickArrived = slowDone.load();
        QVERIFY2(quick.has_value(), quick ? "" : qPrintable(quick.error()));
        QCOMPARE(*quick, QStringLiteral("/quick"));
        QCOMPARE(slowDoneWhenQuickArrived.load(), 0);

        QTRY_COMPARE_WITH_TIMEOUT(slowDone.load(), kSlow, 20000);
        // All of them succeeded with their own path, so the overlapping calls did not mix up their
        // replies.
        QCOMPARE(slowOk.load(), kSlow);
        // One after another they would take 100 s; overlapped, about 2 s.
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestHttpRelay)
#include "tst_httprelay.moc"
