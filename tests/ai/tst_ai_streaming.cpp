// The AI service against a fake provider that streams: the text handed on as it comes, the
// checked answer at the end, requests given up (the provider sees the connection closed),
// requests that wait for a pause in typing, and today's usage.
#include "ai/AiSentenceService.h"
#include "ai/ChatStream.h"
#include "support/FakeChatProvider.h"
#include "support/LocalProxy.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <future>
#include <mutex>

using namespace wl;
using namespace std::chrono_literals;
using wl::test::ChatScript;
using wl::test::FakeChatProvider;

namespace {

AiSettings settingsFor(const FakeChatProvider &provider)
{
    AiSettings s;
    s.baseUrl = provider.baseUrl();
    s.modelName = QStringLiteral("test-model");
    s.timeout = 20s;
    return s;
}

// A pause is not set here: it belongs to the LookupControl that the caller passes in, so the same
// text can be asked for with or without one.
SentenceRequest sentence(const QString &text, const QString &model, LookupControlPtr control)
{
    SentenceRequest r;
    r.model = lookupModelFromName(model).value();
    r.text = text;
    r.source = QStringLiteral("en");
    r.control = std::move(control);
    return r;
}

// Reads the first translation out of a reply's JSON body. A body that is not JSON, or has no
// translations, gives an empty string at the end of the chain, so the caller's comparison fails
// instead of the test crashing.
QString firstTranslation(const LookupReply &reply)
{
    return QJsonDocument::fromJson(reply.httpBody())
        .object()
        .value("translations")
        .toArray()
        .first()
        .toObject()
        .value("translation")
        .toString();
}

// Collects what a lookup hears: the streamed texts, then the reply.
struct Listener {
    // The tests block in wait_for while an answer comes in, so the streamed texts are added from
    // another thread. Every access to partials takes this lock.
    std::mutex mutex;
    QStringList partials;
    std::promise<LookupReply> reply;
    // Members are initialised in the order they are declared, so reply has to stay above this one.
    // A promise gives out its future only once, which is why it is kept here.
    std::future<LookupReply> future = reply.get_future();
    LookupControlPtr control;

    // The callback keeps a bare pointer to this Listener, and so does handler(). The Listener
    // therefore has to stay at the same address for as long as its lookup can still call back. The
    // default pause of 0 ms means the lookup does not wait before it is sent.
    explicit Listener(std::chrono::milliseconds pause = 0ms)
        : control(std::make_shared<LookupControl>(pause, [this](const QString &text) {
            std::lock_guard lock(mutex);
            partials.append(text);
        }))
    {
    }
    // One Listener serves one lookup: a second reply would make set_value throw, because a promise
    // takes its value once.
    SentenceService::ReplyHandler handler()
    {
        return [this](LookupReply r) { reply.set_value(std::move(r)); };
    }
    // Hands back a copy made under the lock, so the caller can walk through it while more text may
    // still arrive.
    QStringList seen()
    {
        std::lock_guard lock(mutex);
        return partials;
    }
    // Waits up to ms milliseconds without taking the reply, so it comes before future.get(). get()
    // empties the future and may be called once; after it this must not be asked again.
    bool answered(int ms) { return future.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready; }
};

} // namespace

// Qt Test runs a slot once for each row of its _data partner. Each test that talks to a provider
// makes its own provider and service, so request counts start at zero in each of them.
class TestAiStreaming : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { wl::test::clearProxyEnvironment(); }

    // The provider's pieces reach the caller as growing text; the reply is the checked whole.
    void textStreamsAndAnswerIsChecked_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("stream");
        // clang-format off
        QTest::newRow("translation") << "translation" << "translation" << "我昨天去了学校。" << true;
        QTest::newRow("polish") << "polish" << "polished" << "I went to school yesterday." << true;
        QTest::newRow("quotes, line breaks, backslashes") << "polish" << "polished" << "He said \"no\"\nand left \\ again" << true;
        // The one row where no partial text may arrive, yet the final answer and the author have
        // to be the same as for a streamed one.
        QTest::newRow("provider that does not stream") << "translation" << "translation" << "我有一个苹果" << false;
        // clang-format on
    }
    void textStreamsAndAnswerIsChecked()
    {
        QFETCH(QString, model);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, stream);
        ChatScript script = FakeChatProvider::jsonField(field, text, 3, 0, 30);
        script.stream = stream;
        FakeChatProvider provider([script](const QJsonObject &) { return script; });
        AiSentenceService service(settingsFor(provider));
        Listener l;
        service.answer(sentence(QStringLiteral("some text to work on"), model, l.control), l.handler());
        QVERIFY(l.answered(10000));
        const LookupReply reply = l.future.get();
        QCOMPARE(reply.status, 200);
        // The polish rows are read the same way although the provider's field is called polished:
        // the reply carries its text under translation for both models.
        QCOMPARE(firstTranslation(reply), text.trimmed());
        QCOMPARE(l.control->author(), LookupControl::Author::Ai);
        const QStringList partials = l.seen();
        if (!stream) {
            QVERIFY(partials.isEmpty());
        } else {
            QVERIFY2(partials.size() >= 3, qPrintable(partials.join(" | ")));
            for (qsizetype i = 0; i < partials.size(); ++i) {
                // Each text has to be the whole answer so far, not just the newest piece: 我昨天 and
                // then 我昨天去了 passes, while 去了 by itself fails. The size check below also rules out
                // the same text sent twice.
                QVERIFY2(text.startsWith(partials.at(i)), qPrintable(partials.at(i)));
                if (i > 0)
                    QVERIFY(partials.at(i).size() > partials.at(i - 1).size());
            }
            // The preview must end with the complete text, so a last piece held back would show up
            // here.
            QCOMPARE(partials.last(), text);
        }
        const QList<FakeChatProvider::Seen> seen = provider.requests();
        QCOMPARE(seen.size(), 1);
        // Holds for the row that does not stream as well: the service asks for a stream each time
        // and accepts a plain answer to that same single request.
        QVERIFY(seen.first().askedToStream);
        QVERIFY(seen.first().finished);
    }

    // A request given up: before it is sent (within its pause) nothing reaches the provider;
    // while it streams, the connection is closed and the provider stops writing.
    void givenUpRequestIsNotReadToTheEnd_data()
    {
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<bool>("afterFirstWords");
        QTest::newRow("within its pause") << 300 << false;
        QTest::newRow("waiting for the first words") << 0 << false;
        QTest::newRow("while it streams") << 0 << true;
    }
    void givenUpRequestIsNotReadToTheEnd()
    {
        QFETCH(int, pauseMs);
        QFETCH(bool, afterFirstWords);
        // The answer has to come slowly enough to be unfinished when the lookup is cancelled,
        // since the last check expects finished to be false.
        const ChatScript script = FakeChatProvider::jsonField("translation", "一二三四五六七八九十", 1, 150, 150);
        FakeChatProvider provider([script](const QJsonObject &) { return script; });
        AiSentenceService service(settingsFor(provider));
        Listener l{std::chrono::milliseconds(pauseMs)};
        service.answer(sentence(QStringLiteral("a sentence to give up"), "translation", l.control), l.handler());
        // Only for lookups without a pause: this makes sure the request has reached the provider,
        // so that cancelling has an open connection to close. With a pause, waiting here would let
        // the pause run out.
        if (pauseMs == 0)
            QVERIFY(provider.waitForRequests(1));
        if (afterFirstWords)
            QTRY_VERIFY(!l.seen().isEmpty());
        l.control->cancel();
        // Giving up does not silence the lookup: the handler is still called, with a message
        // saying that it was cancelled.
        QVERIFY(l.answered(2000));
        QCOMPARE(l.future.get().message, QStringLiteral("AI 请求已取消"));
        if (pauseMs > 0) {
            QTest::qWait(pauseMs + 200); // a request still to come would have arrived by now
            QCOMPARE(provider.count(), 0);
            return;
        }
        // The provider notices the closed connection some time after cancel(), so its record is
        // read only once it is done with the request.
        QVERIFY(provider.waitForDone(1, 3000));
        QVERIFY(provider.requests().first().wentAway);
        QVERIFY(!provider.requests().first().finished);
    }

    // Two lookups of the same text share one request: one giving up leaves the other its
    // answer; the transfer goes only when both have given up.
    void sharedRequestGoesWhenTheLastWaiterGivesUp()
    {
        const ChatScript script = FakeChatProvider::jsonField("translation", "慢慢来的答案", 2, 100, 100);
        FakeChatProvider provider([script](const QJsonObject &) { return script; });
        AiSentenceService service(settingsFor(provider));
        Listener a, b;
        service.answer(sentence(QStringLiteral("shared"), "translation", a.control), a.handler());
        service.answer(sentence(QStringLiteral("shared"), "translation", b.control), b.handler());
        a.control->cancel();
        QVERIFY(a.answered(1000));
        QVERIFY(b.answered(10000));
        QCOMPARE(firstTranslation(b.future.get()), QStringLiteral("慢慢来的答案"));
        QCOMPARE(provider.count(), 1);
        QVERIFY(provider.requests().first().finished);

        // A new text starts a second request. The provider's list keeps growing, so this one is
        // number 2 in the waits and index 1 in requests().
        Listener c, d;
        service.answer(sentence(QStringLiteral("shared again"), "translation", c.control), c.handler());
        service.answer(sentence(QStringLiteral("shared again"), "translation", d.control), d.handler());
        // Both lookups must be waiting on a request already sent; cancelled earlier, it might
        // never reach the provider and there would be no second entry to look at.
        QVERIFY(provider.waitForRequests(2));
        c.control->cancel();
        d.control->cancel();
        QVERIFY(c.answered(1000) && d.answered(1000));
        QVERIFY(provider.waitForDone(2, 3000));
        QVERIFY(provider.requests().at(1).wentAway);
    }

    // Typing: each newer request gives the older one up within its pause, so only the last
    // goes out; one asked at once (Enter) sends a waiting request of the same text now.
    void pausedRequestsCostOneRequest()
    {
        // The answer repeats the last message of the request, so the translation itself shows
        // which text was sent.
        FakeChatProvider provider([](const QJsonObject &body) {
            const QString text = body.value("messages").toArray().last().toObject().value("content").toString();
            return FakeChatProvider::jsonField("translation", "译：" + text, 4, 0, 0);
        });
        AiSentenceService service(settingsFor(provider));
        const QString sentenceText = QStringLiteral("I has went to school yesterday");
        std::vector<std::unique_ptr<Listener>> typed;
        for (qsizetype n = 5; n <= sentenceText.size(); ++n) {
            if (!typed.empty())
                typed.back()->control->cancel();
            // A Listener holds a mutex and cannot be moved, and its callbacks point at it; behind
            // a unique_ptr it stays in place when the vector grows.
            typed.push_back(std::make_unique<Listener>(400ms));
            service.answer(sentence(sentenceText.left(n), "translation", typed.back()->control),
                           typed.back()->handler());
            QTest::qWait(62);
        }
        QVERIFY(typed.back()->answered(5000));
        QCOMPARE(firstTranslation(typed.back()->future.get()), "译：" + sentenceText);
        QCOMPARE(provider.count(), 1);
        QCOMPARE(provider.requests().first().userText, sentenceText);

        // Enter right after a key: the waiting request goes at once.
        Listener key{5000ms}, enter;
        service.answer(sentence(QStringLiteral("pressed enter"), "translation", key.control), key.handler());
        service.answer(sentence(QStringLiteral("pressed enter"), "translation", enter.control), enter.handler());
        // 2 s is well below the 5 s pause of key, so an answer by now means the pause was cut
        // short. key is not cancelled and gets its answer from the same request.
        QVERIFY(enter.answered(2000));
        QVERIFY(key.answered(100));
        // One request from the typing above and one for both lookups here.
        QCOMPARE(provider.count(), 2);
    }

    // The settings page's figures: requests sent today and the tokens the provider reported.
    void usageOfToday()
    {
        ChatScript script = FakeChatProvider::jsonField("translation", "好", 1, 0, 0);
        script.promptTokens = 30;
        script.completionTokens = 5;
        FakeChatProvider provider([script](const QJsonObject &) { return script; });
        AiSentenceService service(settingsFor(provider));
        QCOMPARE(service.usageToday().requests, 0);
        // Before the provider has reported any tokens the figure is -1, which keeps "not known"
        // apart from a real 0.
        QCOMPARE(service.usageToday().promptTokens, -1);
        // Two different texts, each answered before the next is asked, so that they cannot share a
        // request.
        for (const QString &text : {QStringLiteral("one"), QStringLiteral("two")}) {
            Listener l;
            service.answer(sentence(text, "translation", l.control), l.handler());
            QVERIFY(l.answered(5000));
        }
        // A request given up within its pause was never sent and costs nothing.
        Listener never{2000ms};
        service.answer(sentence(QStringLiteral("three"), "translation", never.control), never.handler());
        never.control->cancel();
        QVERIFY(never.answered(1000));
        const AiSentenceService::Usage u = service.usageToday();
        QCOMPARE(u.requests, 2);
        // Two answers at 30 and 5 tokens each add up to 60 and 10.
        QCOMPARE(u.promptTokens, 60);
        QCOMPARE(u.completionTokens, 10);
    }

    // The preview of a JSON answer being written, from its first characters on.
    void partialField_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("nothing yet") << "" << "";
        QTest::newRow("key not finished") << "{\"transl" << "";
        QTest::newRow("value begun") << "{\"translation\": \"我有" << "我有";
        QTest::newRow("value closed") << "{\"translation\":\"我有一个苹果\"}" << "我有一个苹果";
        // The content ends in a lone backslash. What it stands for is not known until the next
        // character comes, so it is held back and the preview stops at a.
        QTest::newRow("escape cut in two") << "{\"translation\":\"a\\" << "a";
        QTest::newRow("escapes") << "{\"translation\":\"say \\\"hi\\\"\\nnow \\u4e2d\"" << "say \"hi\"\nnow 中";
        QTest::newRow("unicode escape cut") << "{\"translation\":\"x\\u4e" << "x";
        QTest::newRow("other task's name") << "{\"polished\":\"fixed" << "fixed";
        // When the value is a list, its strings are joined with line breaks, including the last
        // one that is still being written.
        QTest::newRow("list of pieces") << "{\"translation\":[\"第一句。\",\"第二" << "第一句。\n第二";
        QTest::newRow("fence before") << "```json\n{\"translation\":\"好" << "好";
        // JSON inside a think block that is still open is not shown, because it may differ from
        // the answer that follows, as in the next row.
        QTest::newRow("reasoning not over") << "<think>{\"translation\":\"wrong" << "";
        QTest::newRow("after reasoning") << "<think>{\"translation\":\"wrong\"}</think>{\"translation\":\"right" << "right";
        // The field's name in escaped quotes belongs to the value and must not be taken for a new
        // key.
        QTest::newRow("key in the text") << "{\"translation\":\"the \\\"translation\\\": word" << "the \"translation\": word";
        // clang-format on
    }
    void partialField()
    {
        QFETCH(QString, content);
        QFETCH(QString, expected);
        QCOMPARE(partialStringField(content, QStringLiteral("translation"), QStringLiteral("polished")), expected);
    }

    // Events cut anywhere still give the same text; a plain JSON body is no event stream.
    void eventStreamCutAnywhere()
    {
        // Mixes what a parser has to cope with: CRLF and LF line ends, a comment line, content
        // split over two events, and a usage event whose choices are empty. The answer is itself
        // JSON, hence the doubled escapes.
        const QByteArray body = "data: {\"choices\":[{\"delta\":{\"content\":\"{\\\"translation\\\":\"}}]}\r\n\r\n"
                                ": keep-alive\n\n"
                                "data: {\"choices\":[{\"delta\":{\"content\":\"\\\"好的\\\"}\"}}]}\n\n"
                                "data: {\"choices\":[],\"usage\":{\"prompt_tokens\":7,\"completion_tokens\":3}}\n\n"
                                "data: [DONE]\n\n";
        // Cuts at each byte, not each character, so a cut also falls between CR and LF, inside the
        // word data, and within the UTF-8 bytes of 好. Both parts hold at least one byte.
        for (qsizetype cut = 1; cut < body.size(); ++cut) {
            ChatStream s;
            s.feed(QByteArrayView(body).first(cut));
            s.feed(QByteArrayView(body).sliced(cut));
            // Asked only after both parts are in: with a cut at 1 the first part is just the
            // letter d.
            QVERIFY(s.isEventStream());
            QCOMPARE(s.content(), QStringLiteral("{\"translation\":\"好的\"}"));
            QCOMPARE(s.promptTokens(), 7);
            QVERIFY(s.sawDone());
        }
        ChatStream plain;
        plain.feed("{\"choices\":[{\"message\":{\"content\":\"x\"}}]}");
        QVERIFY(!plain.isEventStream());
    }
};

// Sets up a QCoreApplication without a GUI, which gives qWait and QTRY_VERIFY an event loop to
// run.
QTEST_GUILESS_MAIN(TestAiStreaming)
#include "tst_ai_streaming.moc"
