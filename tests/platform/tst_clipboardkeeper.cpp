#include "platform/ClipboardKeeper.h"

#include <QStringList>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace wl;

namespace {

// A keeper whose thread does what the contents say: "fail:<text>" answers that failure;
// "end" is held and answered with success, and the thread ends at its next wake; "slow" is
// answered once release() is called; anything else is held and answered with success. What
// the thread holds at its end goes to `handedOver` (read it once the thread is stopped). Its
// idle step also watches a pipe the test writes to.
class ScriptedKeeper : public ClipboardKeeper<QString>
{
public:
    ScriptedKeeper(std::optional<std::chrono::milliseconds> wait, QStringList *handedOver = nullptr)
        : ClipboardKeeper(wait, QStringLiteral("ended by itself"))
        , m_handedOver(handedOver)
    {
        QVERIFY(::pipe2(m_input, O_CLOEXEC | O_NONBLOCK) == 0);
    }
    ~ScriptedKeeper()
    {
        release();
        stop();
        ::close(m_input[0]);
        ::close(m_input[1]);
    }

    using ClipboardKeeper::stop;

    void poke() { QVERIFY(::write(m_input[1], "x", 1) == 1); }
    void release()
    {
        std::lock_guard l(m_mutex);
        m_released = true;
        m_cv.notify_all();
    }

    std::atomic<int> begins = 0;
    std::atomic<int> inputs = 0;

private:
    void begin() override { ++begins; }

    Result<void> offer(QString contents) override
    {
        if (contents.startsWith(QLatin1String("fail:")))
            return fail(contents.mid(5));
        if (contents == QLatin1String("slow")) {
            std::unique_lock l(m_mutex);
            m_cv.wait(l, [this] { return m_released; });
        }
        m_ending = contents == QLatin1String("end");
        m_held = contents;
        return {};
    }

    bool idle() override
    {
        const int revents = sleep(m_input[0], -1);
        if (revents < 0 || m_ending)
            return false;
        if (revents & POLLIN) {
            char b;
            while (::read(m_input[0], &b, 1) > 0)
                ++inputs;
        }
        return true;
    }

    void end() override
    {
        if (m_handedOver)
            *m_handedOver << m_held;
        m_held.clear();
        m_ending = false;
    }

    int m_input[2] = {-1, -1};
    QStringList *m_handedOver;
    QString m_held;        // keeper thread only
    bool m_ending = false; // keeper thread only
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_released = false;
};

} // namespace

class TestClipboardKeeper : public QObject
{
    Q_OBJECT

private slots:
    void restoreGivesTheThreadsAnswer_data()
    {
        QTest::addColumn<bool>("bounded");
        QTest::addColumn<QString>("contents");
        QTest::addColumn<QString>("error"); // empty: success

        // clang-format off
        QTest::newRow("held, waiting without a limit") << false << "text" << "";
        QTest::newRow("held, waiting a bounded time") << true << "text" << "";
        QTest::newRow("refused, waiting without a limit") << false << "fail:no clipboard" << "no clipboard";
        QTest::newRow("refused, waiting a bounded time") << true << "fail:no clipboard" << "no clipboard";
        QTest::newRow("no answer within the wait") << true << "slow" << "the clipboard keeper did not answer";
        // clang-format on
    }
    void restoreGivesTheThreadsAnswer()
    {
        QFETCH(bool, bounded);
        QFETCH(QString, contents);
        QFETCH(QString, error);
        ScriptedKeeper keeper(bounded ? std::optional(std::chrono::milliseconds(200)) : std::nullopt);
        const Result<void> r = keeper.restore(contents);
        QCOMPARE(r.has_value(), error.isEmpty());
        if (!r)
            QCOMPARE(r.error(), error);
    }

    // An answer that comes after its restore gave up waiting is not taken for the answer of
    // the restore waiting then.
    void aLateAnswerIsNotTheNextOnes()
    {
        ScriptedKeeper keeper(std::chrono::milliseconds(2000));
        QVERIFY(!keeper.restore(QStringLiteral("slow")));
        std::optional<Result<void>> second;
        std::thread waiting([&] { second = keeper.restore(QStringLiteral("fail:the second")); });
        QTest::qWait(100); // the second restore waits when the first answer comes
        keeper.release();
        waiting.join();
        QVERIFY(second && !*second);
        QCOMPARE(second->error(), QStringLiteral("the second"));
    }

    // A thread that could not go on tells the restore waiting, hands over what it held and is
    // started again by the next restore.
    void aThreadThatEndedStartsAgain()
    {
        QStringList handed;
        ScriptedKeeper keeper(std::nullopt, &handed);
        QVERIFY(keeper.restore(QStringLiteral("end")));
        const Result<void> r = keeper.restore(QStringLiteral("lost"));
        QVERIFY(!r);
        QCOMPARE(r.error(), QStringLiteral("ended by itself"));
        QCOMPARE(handed, QStringList{QStringLiteral("end")});
        QVERIFY(keeper.restore(QStringLiteral("again")));
        QCOMPARE(keeper.begins.load(), 2);
    }

    // A stopped thread hands over what it holds; the next restore starts it again.
    void stopHandsOverAndARestoreStartsAgain()
    {
        QStringList handed;
        ScriptedKeeper keeper(std::nullopt, &handed);
        QVERIFY(keeper.restore(QStringLiteral("first")));
        keeper.stop();
        QCOMPARE(handed, QStringList{QStringLiteral("first")});
        QVERIFY(keeper.restore(QStringLiteral("second")));
        QCOMPARE(keeper.begins.load(), 2);
        keeper.stop();
        QCOMPARE(handed, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    }

    // Destroying the keeper stops the thread, which hands what it holds over first.
    void destructionHandsOverWhatIsHeld()
    {
        QStringList handed;
        {
            ScriptedKeeper keeper(std::nullopt, &handed);
            QVERIFY(keeper.restore(QStringLiteral("kept")));
        }
        QCOMPARE(handed, QStringList{QStringLiteral("kept")});
    }

    // The idle thread wakes when the descriptor it watches has input, and at once for a restore.
    void idleWakesOnInputAndOnRestore()
    {
        ScriptedKeeper keeper(std::nullopt);
        QVERIFY(keeper.restore(QStringLiteral("a")));
        keeper.poke();
        QTRY_COMPARE(keeper.inputs.load(), 1);
        QVERIFY(keeper.restore(QStringLiteral("b")));
        QVERIFY(!keeper.restore(QStringLiteral("fail:x")));
        QCOMPARE(keeper.inputs.load(), 1);
    }

    // A child made by runDetached runs on after the call has returned.
    void runDetachedRunsTheChildOnItsOwn()
    {
        int go[2], done[2];
        QVERIFY(::pipe(go) == 0 && ::pipe(done) == 0);
        const bool made = runDetached([&] {
            char b;
            (void)!::read(go[0], &b, 1); // waits for the parent's word
            (void)!::write(done[1], "y", 1);
            _exit(0);
        });
        QVERIFY(made);
        ::close(done[1]);
        QVERIFY(::write(go[1], "x", 1) == 1);
        char b = 0;
        QCOMPARE(::read(done[0], &b, 1), ssize_t(1));
        QCOMPARE(b, 'y');
        for (int fd : {go[0], go[1], done[0]})
            ::close(fd);
    }
};

QTEST_GUILESS_MAIN(TestClipboardKeeper)
#include "tst_clipboardkeeper.moc"
