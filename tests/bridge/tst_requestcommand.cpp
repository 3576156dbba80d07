/*
 * Sends the request command through a headless Host to a loopback HTTP server and checks how it
 * answers. init builds a fresh server and host for each test; invoke starts a call and returns an
 * Answer that the callback fills later, and call waits for it. The server sends the request target
 * back as the body, so a test can tell which request an answer belongs to. Targets that begin with
 * /slow are held back for 2 s, which the tests of overlapping calls depend on.
 */
#include "app/AppConfig.h"
#include "host/Host.h"
#include "support/LocalProxy.h"
#include "support/LoopbackHttpServer.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTest>

#include <optional>

using namespace wl;
using namespace wl::test;

namespace {

// Two levels are at work in value: an empty optional means no answer yet, while a present one
// holds either the command's result or its error.
struct Answer {
    std::optional<Result<QJsonValue>> value;
    int order = 0; // 1 for the first answer in a test, 2 for the second, ...
};

} // namespace

// The host command `request` as the front end reaches it: argument decoding by the
// registry, then the relay; answers arrive on the host's thread.
class TestRequestCommand : public QObject
{
    Q_OBJECT

    std::unique_ptr<Host> m_host;
    std::unique_ptr<LoopbackHttpServer> m_server;
    // Counts the answers of the current test and numbers them by arrival. A plain int will do, as
    // the callbacks run on the host's thread, which is the test's own.
    int m_answers = 0;

    // A complete and valid set of arguments; tests change or remove single entries to get a faulty
    // one.
    QJsonObject args(const QString &path = QStringLiteral("/"))
    {
        return QJsonObject{{"url", m_server->url(path)},
                           {"method", "GET"},
                           {"body", ""},
                           {"headers", QJsonObject{{"Content-Type", "application/json"}}},
                           {"proxy", ""}};
    }

    std::shared_ptr<Answer> invoke(const QJsonObject &a)
    {
        // Shared between the caller and the callback, so an answer that comes after the caller has
        // given up still has a place to go.
        auto answer = std::make_shared<Answer>();
        m_host->invoke(QStringLiteral("request"), a, QStringLiteral("main"), [this, answer](Result<QJsonValue> r) {
            answer->value = std::move(r);
            answer->order = ++m_answers;
        });
        return answer;
    }

    // Waits with qWait because answers are delivered through the event loop; a plain sleep would
    // block the very thread they arrive on. After 20 s it returns an error of its own, marked
    // "test:".
    Result<QJsonValue> call(const QJsonObject &a)
    {
        auto answer = invoke(a);
        QDeadlineTimer deadline(20000);
        while (!answer->value && !deadline.hasExpired())
            QTest::qWait(5);
        if (!answer->value)
            return fail(QStringLiteral("test: no answer"));
        return *answer->value;
    }

private slots:
    void initTestCase() { clearProxyEnvironment(); }

    void init()
    {
        m_answers = 0;
        m_server = std::make_unique<LoopbackHttpServer>([](const SeenRequest &req) {
            CannedReply r{200, {}, req.target};
            if (req.target.startsWith("/slow"))
                r.delayMs = 2000;
            return r;
        });
        m_host = std::make_unique<Host>(Host::Mode::Headless, appConfig().hostIdentity());
    }

    void cleanup()
    {
        // The host goes first, so that the server outlives the calls the host may still have open.
        m_host.reset();
        m_server.reset();
    }

    void resolvesWithTheBodyText()
    {
        // The percent-encoded query has to come back unchanged: decoding it, or encoding the "%"
        // again, would alter the echoed target.
        const Result<QJsonValue> r = call(args(QStringLiteral("/api/v1/translation?query=%E4%B8%AD")));
        QVERIFY2(r.has_value(), r ? "" : qPrintable(r.error()));
        QVERIFY(r->isString());
        QCOMPARE(r->toString(), QStringLiteral("/api/v1/translation?query=%E4%B8%AD"));
    }

    void rejectsWithTheRelaysText()
    {
        QJsonObject a = args();
        // An empty string is still a string, so the registry lets it pass and the refusal comes
        // from the relay, with the "request: " prefix.
        a[QStringLiteral("method")] = QString();
        const Result<QJsonValue> r = call(a);
        QVERIFY(!r.has_value());
        QCOMPARE(r.error(), QStringLiteral("request: invalid HTTP method"));
    }

    // A missing or mistyped argument is the registry's message (naming the argument and the
    // command, without the relay's prefix), and nothing reaches the network.
    void argumentErrors_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // Undefined: remove the key

        const QJsonValue missing(QJsonValue::Undefined);
        QTest::newRow("no url") << "url" << missing;
        QTest::newRow("no method") << "method" << missing;
        QTest::newRow("no body") << "body" << missing;
        QTest::newRow("no headers") << "headers" << missing;
        QTest::newRow("no proxy") << "proxy" << missing;
        QTest::newRow("url is a number") << "url" << QJsonValue(42);
        // args() passes an empty string for "no proxy"; null is not accepted in its place.
        QTest::newRow("proxy is null") << "proxy" << QJsonValue(QJsonValue::Null);
        QTest::newRow("headers is a string") << "headers" << QJsonValue("Accept: */*");
        QTest::newRow("headers is a list") << "headers" << QJsonValue(QJsonArray{"Accept"});
        // One value of the wrong type spoils the whole argument, even next to a valid header.
        QTest::newRow("header value is a number")
            << "headers" << QJsonValue(QJsonObject{{"Content-Type", "application/json"}, {"X-Count", 3}});
        QTest::newRow("header value is an object") << "headers" << QJsonValue(QJsonObject{{"X-A", QJsonObject{}}});
    }

    void argumentErrors()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject a = args();
        if (value.isUndefined())
            a.remove(key);
        else
            a[key] = value;

        const Result<QJsonValue> r = call(a);
        QVERIFY(!r.has_value());
        QVERIFY2(r.error().contains(key) && r.error().contains(QLatin1String("request")), qPrintable(r.error()));
        QVERIFY2(!r.error().startsWith(QLatin1String("request: ")), qPrintable(r.error()));
        // Expects the wait to run out: no connection may reach the server within 200 ms.
        QVERIFY(!m_server->waitForConnections(1, 200));
    }

    void extraKeysIgnored()
    {
        QJsonObject a = args(QStringLiteral("/extra"));
        a[QStringLiteral("timeout")] = 5;
        a[QStringLiteral("responseType")] = QStringLiteral("text");
        a[QStringLiteral("query")] = QJsonObject{{"q", 1}};
        const Result<QJsonValue> r = call(a);
        QVERIFY2(r.has_value(), r ? "" : qPrintable(r.error()));
        QCOMPARE(r->toString(), QStringLiteral("/extra"));
    }

    // Calls in flight are answered independently; the later one may finish first.
    void overlappingCalls()
    {
        auto slow = invoke(args(QStringLiteral("/slow/a")));
        // The slow request must have reached the server before the quick one starts; otherwise the
        // order of the answers would prove nothing.
        QVERIFY(m_server->waitForRequests(1));
        auto quick = invoke(args(QStringLiteral("/quick")));
        QTRY_VERIFY_WITH_TIMEOUT(slow->value.has_value() && quick->value.has_value(), 20000);
        QCOMPARE(quick->order, 1);
        QCOMPARE(slow->order, 2);
        QCOMPARE(quick->value->value().toString(), QStringLiteral("/quick"));
        QCOMPARE(slow->value->value().toString(), QStringLiteral("/slow/a"));
    }

    // Fifty slow lookups hold neither the worker pool nor each other: they overlap, and a
    // quick one started while they wait is answered before any of them.
    void fiftySlowCallsDoNotDelayTheNext()
    {
        constexpr int kSlow = 50;
        QElapsedTimer clock;
        clock.start();
        QList<std::shared_ptr<Answer>> slow;
        for (int i = 0; i < kSlow; ++i)
            slow << invoke(args(QStringLiteral("/slow/%1").arg(i)));
        // All fifty must be at the server within 10 s, though each is held for 2 s. With, say,
        // eight workers blocked by their requests, the last two would not start until six rounds
        // had passed, after 12 s.
        QTRY_COMPARE_WITH_TIMEOUT(int(m_server->requests().size()), kSlow, 10000);
        auto quick = invoke(args(QStringLiteral("/quick")));
        QTRY_VERIFY_WITH_TIMEOUT(quick->value.has_value(), 10000);
        // Order 1 shows that the quick call overtook all fifty, although it was started last.
        QCOMPARE(quick->order, 1);
        QCOMPARE(quick->value->value().toString(), QStringLiteral("/quick"));

        QTRY_COMPARE_WITH_TIMEOUT(m_answers, kSlow + 1, 20000);
        for (int i = 0; i < kSlow; ++i) {
            QVERIFY2(slow[i]->value->has_value(), qPrintable(slow[i]->value->error()));
            // Each slot must hold its own target, which shows that answers are not swapped between
            // calls in flight.
            QCOMPARE(slow[i]->value->value().toString(), QStringLiteral("/slow/%1").arg(i));
        }
        // One after another: 100 s; overlapped: about 2 s.
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestRequestCommand)
#include "tst_requestcommand.moc"
