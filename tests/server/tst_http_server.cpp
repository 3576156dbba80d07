// The event-driven HTTP server under clients that misbehave: trickled and endless headers,
// idle and pipelining connections, slow work, shutdown with clients still connected.
#include "server/HttpServer.h"
#include "support/ClientLoad.h"
#include "support/RawSocket.h"

#include <QtTest>

#include <condition_variable>
#include <future>
#include <mutex>
#include <random>
#include <thread>

using namespace wl;
using wl::test::ClientLoad;
using wl::test::RawSocket;

namespace {

// Work that waits until the test opens it.
class Gate
{
public:
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_open; });
    }
    // Waits until the gate opens or `cancelled` is set (and cancel() called).
    void waitOr(const std::atomic<bool> &cancelled)
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [&] { return m_open || cancelled.load(); });
    }
    void cancel()
    {
        ++m_cancelled;
        std::lock_guard lock(m_mutex);
        m_cv.notify_all();
    }
    int entered() const { return m_entered.load(); }
    int cancelled() const { return m_cancelled.load(); }
    void enter() { ++m_entered; }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
    std::atomic<int> m_entered{0};
    std::atomic<int> m_cancelled{0};
};

HttpReply page(int status)
{
    return {status, "text/plain", "error " + QByteArray::number(status)};
}

QByteArray get(const QByteArray &target, const QByteArray &extra = {})
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

int statusOf(const QByteArray &response)
{
    return response.startsWith("HTTP/1.") ? response.mid(9, 3).toInt() : -1;
}

QByteArray bodyOf(const QByteArray &response)
{
    const qsizetype end = response.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : response.mid(end + 4);
}

// One client of the stop test, in one of its manners, until `over` is set; counts the
// answers it read into `answered`.
void misbehave(int port, int manner, unsigned seed, const std::atomic<bool> &over, std::atomic<int> &answered)
{
    std::mt19937 random(seed);
    const auto ms = [&](int most) { return QByteArray::number(int(random() % unsigned(most + 1))); };
    while (!over) {
        RawSocket client(port);
        if (!client.connected())
            continue;
        switch (manner) {
        case 0: // pipelines answers made at once, by the work, and later on another thread
            if (client.send(get("/echo?x=a") + get("/after?ms=" + ms(30)) + get("/fast") + get("/later")))
                answered += RawSocket::countResponses(client.readResponses(4, 3000));
            break;
        case 1: // asks and goes away while the work runs
            client.send(get("/after?ms=" + ms(20)));
            if (random() % 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(random() % 10));
            break;
        case 2: // trickles its headers
            client.send("GET /fast HTTP/1.1\r\n");
            for (int i = 0; i < 5 && !over && client.send("X-Line: 1\r\n"); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            break;
        case 3: // asks for much and never reads
            for (int i = 0; i < 20 && !over && client.send(get("/big")); ++i) {}
            client.waitClosed(50);
            break;
        case 4: // a body nobody asked for, cut short
            client.send("GET /echo?x=b HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\nabc");
            client.waitClosed(int(random() % 20));
            break;
        case 5: // headers without end, until the server refuses them
            client.send("GET /fast HTTP/1.1\r\n");
            for (int i = 0; i < 5000 && !over && client.send("X-Hostile: " + QByteArray(40, 'h') + "\r\n"); ++i) {}
            break;
        default: // one at a time on a kept-alive connection, work answering later
            for (int i = 0; i < 5 && !over && client.send(get("/after?ms=" + ms(5))); ++i)
                answered += RawSocket::countResponses(client.readResponses(1, 3000)) > 0;
            break;
        }
    }
}

} // namespace

class TestHttpServer : public QObject
{
    Q_OBJECT
    std::shared_ptr<Gate> m_gate;
    std::unique_ptr<HttpServer> m_server;

    void startServer(HttpServerLimits limits = {})
    {
        m_gate = std::make_shared<Gate>();
        auto router = [gate = m_gate](const HttpRequest &req) -> HttpRoute {
            if (req.path() == "/fast")
                return {{200, "text/plain", "fast"}, {}};
            if (req.path() == "/busy") { // answered by the router itself, on the I/O thread, once the gate opens
                gate->enter();
                gate->wait();
                return {{200, "text/plain", "busy"}, {}};
            }
            if (req.path() == "/big")
                return {{200, "text/plain", QByteArray(100000, 'b')}, {}};
            if (req.path() == "/echo")
                return {{}, [x = req.queryValue("x")](HttpRoute::Done done) { done({200, "text/plain", x}); }};
            if (req.path() == "/slow")
                return {{}, [gate](HttpRoute::Done done) {
                            gate->enter();
                            gate->wait();
                            done({200, "text/plain", "slow"});
                        }};
            if (req.path() == "/held") { // waits on "another service" until cancelled or the gate opens
                auto cancelled = std::make_shared<std::atomic<bool>>(false);
                HttpRoute route;
                route.mayWaitLong = true;
                route.cancel = [gate, cancelled] {
                    if (!cancelled->exchange(true))
                        gate->cancel();
                };
                route.work = [gate, cancelled](HttpRoute::Done done) {
                    gate->enter();
                    std::thread([gate, cancelled, done] {
                        gate->waitOr(*cancelled);
                        done({200, "text/plain", *cancelled ? "cancelled" : "held"});
                    }).detach();
                };
                return route;
            }
            if (req.path() == "/later") // answered from another thread after the work returned
                return {{}, [](HttpRoute::Done done) {
                            std::thread([done] {
                                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                done({200, "text/plain", "later"});
                            }).detach();
                        }};
            if (req.path() == "/after") // answered from another thread after `ms`
                return {{}, [ms = req.queryValue("ms").toInt()](HttpRoute::Done done) {
                            std::thread([done, ms] {
                                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                                done({200, "text/plain", "after"});
                            }).detach();
                        }};
            return {page(404), {}};
        };
        m_server = std::make_unique<HttpServer>(router, &page, limits);
        const auto listening = m_server->listen(QStringLiteral("127.0.0.1"), 0);
        QVERIFY2(listening, listening ? "" : qPrintable(listening.error()));
        QVERIFY(m_server->port() > 0);
    }

    QByteArray fetchFast()
    {
        RawSocket client(m_server->port());
        client.send(get("/fast"));
        return client.readResponses(1, 5000);
    }

private slots:
    void cleanup()
    {
        if (m_gate)
            m_gate->open();
        m_server.reset();
    }

    void queryValuesAreDecoded_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("plain") << QByteArray("x=abc") << QByteArray("abc");
        QTest::newRow("percent and plus") << QByteArray("y=1&x=a%2Bb+c%26d") << QByteArray("a+b c&d");
        QTest::newRow("first of two") << QByteArray("x=1&x=2") << QByteArray("1");
        QTest::newRow("bad escape kept") << QByteArray("x=%zz%4") << QByteArray("%zz%4");
        QTest::newRow("missing") << QByteArray("y=1") << QByteArray();
        QTest::newRow("encoded name") << QByteArray("%78=enc&x=plain") << QByteArray("enc");
        QTest::newRow("name ending another") << QByteArray("xx=1&ax=2&x=3") << QByteArray("3");
        QTest::newRow("name without value first") << QByteArray("x&x=2") << QByteArray();
        QTest::newRow("after an empty pair") << QByteArray("&&x=last") << QByteArray("last");
    }
    void queryValuesAreDecoded()
    {
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, value);
        HttpRequest request{"GET", "/p?" + query, {}};
        QCOMPARE(request.queryValue("x"), value);
    }

    void pipelinedRequestsAreAnsweredInOrder()
    {
        startServer();
        RawSocket client(m_server->port());
        QVERIFY(client.send(get("/echo?x=one") + get("/later") + get("/fast") + get("/echo?x=three")));
        const QByteArray all = client.readResponses(4);
        QCOMPARE(RawSocket::countResponses(all), 4);
        const qsizetype one = all.indexOf("\r\n\r\none");
        const qsizetype later = all.indexOf("\r\n\r\nlater");
        const qsizetype fast = all.indexOf("\r\n\r\nfast");
        const qsizetype three = all.indexOf("\r\n\r\nthree");
        QVERIFY2(one > 0 && later > one && fast > later && three > fast, all.constData());
    }

    void rangeIsIgnored()
    {
        startServer();
        RawSocket client(m_server->port());
        client.send(get("/big", "Range: bytes=0-10\r\n"));
        const QByteArray response = client.readResponses(1);
        QCOMPARE(statusOf(response), 200);
        QCOMPARE(bodyOf(response).size(), 100000);
    }

    void onlyGetAndHeadAreServed()
    {
        startServer();
        RawSocket client(m_server->port());
        client.send("POST /fast HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\n\r\nabc");
        QCOMPARE(statusOf(client.readResponses(1)), 405);
        RawSocket head(m_server->port());
        head.send("HEAD /fast HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        const QByteArray response = head.readUntil([](const QByteArray &r) { return r.contains("\r\n\r\n"); });
        QCOMPARE(statusOf(response), 200);
        QCOMPARE(bodyOf(response), QByteArray());
    }

    // Header memory is bounded per connection: a client sending headers without end gets an
    // error and loses its connection; the server goes on serving.
    void endlessHeadersAreRefused()
    {
        HttpServerLimits limits;
        limits.memoryPerConnection = 32 * 1024;
        startServer(limits);
        RawSocket client(m_server->port());
        client.send("GET /fast HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        QByteArray line = "X-Filler: 0123456789\r\n";
        for (int i = 0; i < 20000 && client.send(line); ++i) {}
        QVERIFY(client.waitClosed(10000));
        const int status = statusOf(client.received());
        QVERIFY2(status == 431 || status == 413 || status == -1, client.received().left(200).constData());
        QCOMPARE(statusOf(fetchFast()), 200);
    }

    void longTargetGetsTheServersOwn414()
    {
        HttpServerLimits limits;
        limits.maxTargetBytes = 1000;
        startServer(limits);
        RawSocket atLimit(m_server->port());
        atLimit.send(get("/echo?x=" + QByteArray(1000 - 8, 'a')));
        QCOMPARE(statusOf(atLimit.readResponses(1)), 200);
        RawSocket over(m_server->port());
        over.send(get("/echo?x=" + QByteArray(1000 - 7, 'a')));
        const QByteArray response = over.readResponses(1);
        QCOMPARE(statusOf(response), 414);
        QCOMPARE(bodyOf(response), QByteArray("error 414"));
    }

    // Slow work holds a worker, never the I/O thread: cheap answers go on; past the queue's
    // bound a request is refused at once with 503.
    void slowWorkDoesNotStallTheServer()
    {
        HttpServerLimits limits;
        limits.workers = 1;
        limits.maxQueued = 1;
        startServer(limits);
        RawSocket running(m_server->port());
        running.send(get("/slow"));
        QTRY_COMPARE(m_gate->entered(), 1);
        RawSocket queued(m_server->port());
        queued.send(get("/slow"));
        RawSocket refused(m_server->port());
        refused.send(get("/slow"));
        QCOMPARE(statusOf(refused.readResponses(1)), 503);
        QCOMPARE(statusOf(fetchFast()), 200);
        m_gate->open();
        QCOMPARE(bodyOf(running.readResponses(1)), QByteArray("slow"));
        QCOMPARE(bodyOf(queued.readResponses(1)), QByteArray("slow"));
    }

    // An answer the router makes itself (a dictionary lookup) holds only the I/O thread of
    // its connection: clients that connect together are spread over the threads, and those
    // on other threads are answered meanwhile.
    void routerAnswersDoNotHoldTheOtherThreads()
    {
        HttpServerLimits limits;
        limits.ioThreads = 4;
        startServer(limits);
        RawSocket busy(m_server->port());
        busy.send(get("/busy"));
        QTRY_COMPARE(m_gate->entered(), 1);
        std::vector<std::unique_ptr<RawSocket>> others;
        for (int i = 0; i < 3; ++i) {
            others.push_back(std::make_unique<RawSocket>(m_server->port()));
            others.back()->send(get("/fast"));
        }
        for (auto &client : others)
            QCOMPARE(statusOf(client->readResponses(1, 5000)), 200);
        m_gate->open();
        QCOMPARE(bodyOf(busy.readResponses(1)), QByteArray("busy"));
    }

    // Connections that hold the server's attention without finishing a request (headers sent
    // a line at a time, keep-alive connections left idle) do not keep a newcomer waiting.
    void tricklingAndIdleClientsDoNotBlockNewcomers()
    {
        HttpServerLimits limits;
        limits.workers = 8;
        startServer(limits);
        std::vector<std::unique_ptr<RawSocket>> others;
        for (int i = 0; i < 8; ++i) {
            others.push_back(std::make_unique<RawSocket>(m_server->port()));
            others.back()->send("GET /fast HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: 1\r\n");
        }
        for (int i = 0; i < 50; ++i) {
            others.push_back(std::make_unique<RawSocket>(m_server->port()));
            if (i % 2) { // half of them after one answered request, kept alive
                others.back()->send(get("/fast"));
                QCOMPARE(statusOf(others.back()->readResponses(1)), 200);
            }
        }
        for (int i = 0; i < 3; ++i)
            QCOMPARE(statusOf(fetchFast()), 200);
        QVERIFY(others.front()->send("X-More: 2\r\n")); // the tricklers are still connected
    }

    // A client that never finishes its headers (one line now and then) is closed once the
    // header time is up; so is one that connects and says nothing.
    void headerTimeCloses()
    {
        HttpServerLimits limits;
        limits.headerSeconds = 1;
        limits.idleSeconds = 1;
        startServer(limits);
        RawSocket trickler(m_server->port());
        RawSocket silent(m_server->port());
        trickler.send("GET /fast HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        QElapsedTimer timer;
        timer.start();
        bool closed = false;
        while (!closed && timer.elapsed() < 20000) {
            trickler.send("X-Line: 1\r\n");
            closed = trickler.waitClosed(300);
        }
        QVERIFY(closed);
        QVERIFY(silent.waitClosed(20000));
        QCOMPARE(statusOf(fetchFast()), 200);
    }

    // Past the bound a connection waits (in the listen queue) until another one closes.
    void connectionLimitHolds()
    {
        HttpServerLimits limits;
        limits.maxConnections = 4;
        startServer(limits);
        std::vector<std::unique_ptr<RawSocket>> held;
        for (int i = 0; i < 4; ++i) {
            held.push_back(std::make_unique<RawSocket>(m_server->port()));
            held.back()->send(get("/fast"));
            QCOMPARE(statusOf(held.back()->readResponses(1)), 200);
        }
        RawSocket extra(m_server->port());
        extra.send(get("/fast"));
        QCOMPARE(statusOf(extra.readResponses(1, 300)), -1);
        held.pop_back();
        QCOMPARE(statusOf(extra.readResponses(1, 10000)), 200);
    }

    // A request of many query parameters that fits the target limit is answered at once
    // (with the server's own error when its parsed form does not fit the connection's
    // memory), never left without an answer until the header time ends.
    void manyQueryParametersAreAnsweredAtOnce_data()
    {
        QTest::addColumn<int>("parameters");
        QTest::newRow("100") << 100;
        QTest::newRow("1000") << 1000;
        QTest::newRow("4000") << 4000;
    }
    void manyQueryParametersAreAnsweredAtOnce()
    {
        QFETCH(int, parameters);
        startServer();
        QByteArray target = "/echo?x=ok";
        for (int i = 0; i < parameters; ++i)
            target += "&p" + QByteArray::number(i) + "=v";
        RawSocket client(m_server->port());
        client.send(get(target));
        const QByteArray response = client.readResponses(1, 3000);
        const int status = statusOf(response);
        QVERIFY2(status == 200 || status == 414 || status == 431, response.left(200).constData());
        if (status == 200)
            QCOMPARE(bodyOf(response), QByteArray("ok"));
        QCOMPARE(statusOf(fetchFast()), 200);
    }

    // On a loopback address only requests for a loopback name or address are served: a web
    // page that rebinds its own name to 127.0.0.1 cannot reach the server.
    void loopbackServesOnlyLoopbackHosts_data()
    {
        QTest::addColumn<QByteArray>("hostLine");
        QTest::addColumn<int>("status");
        QTest::newRow("127.0.0.1 with port") << QByteArray("Host: 127.0.0.1:8437\r\n") << 200;
        QTest::newRow("127.1.2.3") << QByteArray("Host: 127.1.2.3\r\n") << 200;
        QTest::newRow("localhost") << QByteArray("Host: localhost:8437\r\n") << 200;
        QTest::newRow("LocalHost, trailing dot") << QByteArray("Host: LocalHost.\r\n") << 200;
        QTest::newRow("a .localhost name") << QByteArray("Host: dict.localhost:1\r\n") << 200;
        QTest::newRow("[::1]") << QByteArray("Host: [::1]:8437\r\n") << 200;
        QTest::newRow("rebound name") << QByteArray("Host: attacker.example:8437\r\n") << 421;
        QTest::newRow("localhost lookalike") << QByteArray("Host: localhost.attacker.example\r\n") << 421;
        QTest::newRow("127 lookalike") << QByteArray("Host: 127.0.0.1.nip.io\r\n") << 421;
        QTest::newRow("127.0.0.1, name after the port") << QByteArray("Host: 127.0.0.1:80.attacker.example\r\n") << 421;
        QTest::newRow("localhost, name after the port") << QByteArray("Host: localhost:80x\r\n") << 421;
        QTest::newRow("other address") << QByteArray("Host: 192.168.1.10\r\n") << 421;
        QTest::newRow("two Host lines") << QByteArray("Host: localhost\r\nHost: attacker.example\r\n") << 421;
    }
    void loopbackServesOnlyLoopbackHosts()
    {
        QFETCH(QByteArray, hostLine);
        QFETCH(int, status);
        startServer();
        for (const QByteArray &target : {QByteArray("/fast"), QByteArray("/echo?x=1")}) {
            RawSocket client(m_server->port());
            client.send("GET " + target + " HTTP/1.1\r\n" + hostLine + "\r\n");
            QCOMPARE(statusOf(client.readResponses(1, 5000)), status);
        }
    }

    // A client that goes away while its request waits on another service is noticed: its
    // work is cancelled and its connection slot is free again at once, not at the end of the
    // work's own timeout.
    void abandonedRequestsAreCancelledAndFreeTheirSlots()
    {
        HttpServerLimits limits;
        limits.maxConnections = 6;
        limits.reservedConnections = 2;
        startServer(limits);
        for (int round = 1; round <= 3; ++round) {
            {
                std::vector<std::unique_ptr<RawSocket>> clients;
                for (int i = 0; i < 4; ++i) {
                    clients.push_back(std::make_unique<RawSocket>(m_server->port()));
                    clients.back()->send(get("/held"));
                }
                QTRY_COMPARE_WITH_TIMEOUT(m_gate->entered(), 4 * round, 10000);
            } // all four close
            QTRY_COMPARE_WITH_TIMEOUT(m_gate->cancelled(), 4 * round, 10000);
        }
        // The slots are free: long work runs again and the cheap routes answer.
        RawSocket kept(m_server->port());
        kept.send(get("/held"));
        QTRY_COMPARE_WITH_TIMEOUT(m_gate->entered(), 13, 10000);
        QCOMPARE(statusOf(fetchFast()), 200);
        m_gate->open();
        QCOMPARE(bodyOf(kept.readResponses(1)), QByteArray("held"));
        QCOMPARE(m_gate->cancelled(), 12);
    }

    // Long work (a call that waits on another service) never takes the connections kept
    // for cheap answers: past its share it is refused at once with 503.
    void longWorkLeavesTheReservedSlots()
    {
        HttpServerLimits limits;
        limits.maxConnections = 6;
        limits.reservedConnections = 2;
        startServer(limits);
        std::vector<std::unique_ptr<RawSocket>> held;
        for (int i = 0; i < 4; ++i) {
            held.push_back(std::make_unique<RawSocket>(m_server->port()));
            held.back()->send(get("/held"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_gate->entered(), 4, 10000);
        RawSocket refused(m_server->port());
        refused.send(get("/held"));
        QCOMPARE(statusOf(refused.readResponses(1, 5000)), 503);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(statusOf(fetchFast()), 200);
        QCOMPARE(m_gate->entered(), 4);
        m_gate->open();
        for (auto &client : held)
            QCOMPARE(bodyOf(client->readResponses(1)), QByteArray("held"));
    }

    // stop() returns with clients connected in every state: work under way finishes, queued
    // work is answered 503, every connection is closed.
    void stopClosesEverything()
    {
        HttpServerLimits limits;
        limits.workers = 1;
        startServer(limits);
        const int port = m_server->port();
        RawSocket running(port), queued(port), trickler(port), idle(port);
        running.send(get("/slow"));
        QTRY_COMPARE(m_gate->entered(), 1);
        queued.send(get("/slow"));
        trickler.send("GET /fast HTTP/1.1\r\n");
        auto opener = std::async(std::launch::async, [gate = m_gate] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            gate->open();
        });
        m_server->stop();
        QCOMPARE(bodyOf(running.readResponses(1)), QByteArray("slow"));
        QCOMPARE(statusOf(queued.readResponses(1)), 503);
        QVERIFY(trickler.waitClosed(2000));
        QVERIFY(idle.waitClosed(2000));
        RawSocket late(port);
        QVERIFY(!late.connected() || late.waitClosed(2000));
    }

    // Work that does not end (an AI call waiting on its provider) does not hold stop():
    // its client gets 503 and the work, when it ends, touches nothing.
    void stopGivesUpOnWorkThatDoesNotEnd()
    {
        HttpServerLimits limits;
        limits.workers = 1;
        startServer(limits);
        RawSocket running(m_server->port());
        running.send(get("/slow"));
        QTRY_COMPARE(m_gate->entered(), 1);
        m_server->stop();
        QCOMPARE(statusOf(running.readResponses(1)), 503);
        QVERIFY(running.waitClosed(2000));
        m_gate->open(); // the abandoned work ends now
    }

    // Stopping again and again while clients are in every state (work running, suspended
    // until an answer from another thread, pipelined, trickling, endless headers, not reading,
    // gone away): each stop returns, and nothing is used after it was freed (the sanitizer
    // build runs this too). Every tenth round has work that outlives the stop's patience.
    void stopUnderLoadRepeatedly()
    {
        for (int round = 0; round < 60; ++round) {
            HttpServerLimits limits;
            limits.workers = 2;
            limits.maxQueued = 8;
            startServer(limits);
            const int port = m_server->port();
            std::unique_ptr<RawSocket> stuck;
            if (round % 10 == 9) { // holds one of the two workers until after the stop
                stuck = std::make_unique<RawSocket>(port);
                stuck->send(get("/slow"));
                QTRY_COMPARE(m_gate->entered(), 1);
            }
            const ClientLoad load(misbehave, port, 7, unsigned(round * 7));
            QTRY_VERIFY(load.answered() >= 2 + round % 7);
            m_server->stop();
            if (stuck)
                QCOMPARE(statusOf(stuck->readResponses(1)), 503);
            m_gate->open();
            m_server.reset();
        }
    }
};

QTEST_GUILESS_MAIN(TestHttpServer)
#include "tst_http_server.moc"
