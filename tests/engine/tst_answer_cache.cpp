// The engine's cache of recent dictionary answers: bounded, least recently used out first.
#include "engine/AnswerCache.h"

#include <QtTest>

#include <thread>
#include <vector>

using namespace wl;

class TestAnswerCache : public QObject
{
    Q_OBJECT

private slots:
    void leastRecentlyUsedGoesFirst()
    {
        AnswerCache cache(2);
        QVERIFY(!cache.find("a"));
        cache.insert("a", "A");
        cache.insert("b", "B");
        QCOMPARE(cache.find("a"), QByteArray("A")); // "a" is now the most recent
        cache.insert("c", "C");                     // so "b" goes
        QVERIFY(!cache.find("b"));
        QCOMPARE(cache.find("a"), QByteArray("A"));
        QCOMPARE(cache.find("c"), QByteArray("C"));
        QCOMPARE(cache.size(), 2);
    }

    void insertingAgainReplacesAndRefreshes()
    {
        AnswerCache cache(2);
        cache.insert("a", "A");
        cache.insert("b", "B");
        cache.insert("a", "A2");
        cache.insert("c", "C");
        QCOMPARE(cache.find("a"), QByteArray("A2"));
        QVERIFY(!cache.find("b"));
        QCOMPARE(cache.size(), 2);
    }

    void zeroCapacityKeepsNothing()
    {
        AnswerCache cache(0);
        cache.insert("a", "A");
        QVERIFY(!cache.find("a"));
        QCOMPARE(cache.size(), 0);
    }

    // A large cache is split in shards: it still holds as many answers as it was given room
    // for, never more, and loses none of the most recent ones.
    void largeCacheKeepsItsCapacityAndTheRecentAnswers()
    {
        AnswerCache cache(1000);
        for (int i = 0; i < 5000; ++i)
            cache.insert(QByteArray::number(i), "v" + QByteArray::number(i));
        QCOMPARE(cache.size(), 1000);
        for (int i = 4950; i < 5000; ++i)
            QCOMPARE(cache.find(QByteArray::number(i)), "v" + QByteArray::number(i));
    }

    // Server threads share one cache: every answer found is the one stored for its key, and
    // the cache never grows past its capacity.
    void manyThreads_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("keys");
        QTest::newRow("one shard") << 64 << 200;
        QTest::newRow("shards") << 1024 << 3000;
    }
    void manyThreads()
    {
        QFETCH(int, capacity);
        QFETCH(int, keys);
        AnswerCache cache(capacity);
        std::atomic<int> wrong = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 20000; ++i) {
                    const QByteArray key = QByteArray::number((i * 7 + t) % keys);
                    if (auto found = cache.find(key); found && *found != "v" + key)
                        ++wrong;
                    else if (!found)
                        cache.insert(key, "v" + key);
                }
            });
        }
        for (auto &th : threads)
            th.join();
        QCOMPARE(wrong.load(), 0);
        QVERIFY(cache.size() <= capacity);
    }
};

QTEST_GUILESS_MAIN(TestAnswerCache)
#include "tst_answer_cache.moc"
