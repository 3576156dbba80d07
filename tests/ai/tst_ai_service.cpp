// The AI sentence service against a loopback fake provider: what is sent, what comes back,
// every failure as a Chinese text, the cache, the proxy, and the dictionary kept working.
#include "ai/AiAnswer.h"
#include "ai/AiSentenceService.h"
#include "engine/LookupEngine.h"
#include "engine/LookupKey.h"
#include "server/LookupHttpService.h"
#include "server/WordlarkdOptions.h"
#include "support/DictionaryFixture.h"
#include "support/LocalProxy.h"
#include "support/LoopbackHttpServer.h"
#include "support/RawSocket.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

using namespace wl;
using namespace std::chrono_literals;
using wl::test::CannedReply;
using wl::test::DictionaryFixture;
using wl::test::LoopbackHttpServer;
using wl::test::SeenRequest;

namespace {

// Fake key that the tests look for in request headers, where it belongs, and in error texts and
// daemon output, where it must not appear.
const QString kKey = QStringLiteral("sk-test-5ecret-key-0042");

// A chat-completions response whose message text is `content`.
QByteArray completion(const QString &content)
{
    const QJsonObject message{{"role", "assistant"}, {"content", content}};
    const QJsonObject body{
        {"id", "c1"},
        {"object", "chat.completion"},
        {"choices", QJsonArray{QJsonObject{{"index", 0}, {"message", message}, {"finish_reason", "stop"}}}}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// The content is usually JSON text itself, so a reply holds JSON within a JSON string: the outer
// layer is the provider's, the inner one the model's.
CannedReply ok(const QString &content)
{
    return {200, {{"Content-Type", "application/json"}}, completion(content)};
}

// A provider answering with `reply` to every request; records them.
struct FakeProvider {
    // The handler captures this object and reads the reply afresh for each request, so a test can
    // change the answer between calls. The lock is needed because ask() blocks the test's thread,
    // and requests are therefore handled on another one.
    explicit FakeProvider(CannedReply reply = ok("{\"translation\":\"我有一个苹果\"}"),
                          const QHostAddress &address = QHostAddress(QHostAddress::LocalHost))
        : server(
            [this](const SeenRequest &) {
                std::lock_guard lock(mutex);
                return canned;
            },
            address)
        , canned(std::move(reply))
    {
    }
    // Affects requests handled from now on; one that is already being answered has its own copy of
    // the earlier reply.
    void answer(CannedReply reply)
    {
        std::lock_guard lock(mutex);
        canned = std::move(reply);
    }
    AiSettings settings() const
    {
        AiSettings s;
        // The trailing slash is part of the test: the request must still go to
        // /v1/chat/completions, with no doubled slash.
        s.baseUrl = server.url(QStringLiteral("/v1/"));
        s.modelName = QStringLiteral("test-model");
        s.apiKey = kKey;
        s.timeout = 20s;
        return s;
    }
    LoopbackHttpServer server;
    std::mutex mutex;
    CannedReply canned;
};

SentenceRequest sentence(const QString &text, const QString &model = QStringLiteral("translation"),
                         const QString &tone = QStringLiteral("concise"))
{
    SentenceRequest request;
    request.model = lookupModelFromName(model).value();
    request.tone = lookupToneFromName(tone).value();
    request.text = text;
    request.source = containsHan(text) ? QStringLiteral("zh") : QStringLiteral("en");
    return request;
}

// Turns the callback into a blocking call. The captured promise outlives the callback because
// get() waits for it. It must not be used when the other side needs this thread's event loop, and
// the callback may come only once, since a second set_value throws.
LookupReply ask(SentenceService &service, const SentenceRequest &request)
{
    std::promise<LookupReply> promise;
    auto future = promise.get_future();
    service.answer(request, [&promise](LookupReply r) { promise.set_value(std::move(r)); });
    return future.get();
}

// A body that is not JSON gives an empty object, so a wrong reply shows up as a failed comparison
// and not as a crash.
QJsonObject json(const LookupReply &reply)
{
    return QJsonDocument::fromJson(reply.httpBody()).object();
}

// Missing steps on the way down yield empty values, so a reply without translations gives an empty
// string.
QString translation(const LookupReply &reply)
{
    return json(reply).value("translations").toArray().first().toObject().value("translation").toString();
}

} // namespace

// These tests call the service directly, without a dictionary or lookup engine in front of it.
// Each builds its own service, so cached answers do not pass from one test to the next.
class TestAiService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { wl::test::clearProxyEnvironment(); }

    // The kinds the engine lets the AI answer for a word are those an AI task answers, and a
    // word's lookup of that kind asks the task.
    void wordFeaturesHaveTheirTask_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("task"); // -1: the AI translates the text instead
        QTest::newRow("prefix") << int(LookupKind::Prefix) << -1;
        QTest::newRow("suggestion") << int(LookupKind::Suggestion) << int(AiTask::Related);
        QTest::newRow("form") << int(LookupKind::Form) << -1;
        QTest::newRow("antonym") << int(LookupKind::Antonym) << int(AiTask::Antonyms);
        QTest::newRow("example") << int(LookupKind::Example) << int(AiTask::Examples);
    }
    // Three places have to agree on each kind: the flag in the kind's table row, the task for the
    // feature, and the task chosen for a whole request. A feature added to one of them alone fails
    // here.
    void wordFeaturesHaveTheirTask()
    {
        QFETCH(int, kind);
        QFETCH(int, task);
        const auto k = LookupKind(kind);
        QCOMPARE(lookupKindRow(k).aiWordFeature, task >= 0);
        QCOMPARE(aiTaskForFeature(k).has_value(), task >= 0);
        SentenceRequest word;
        word.kind = k;
        // An empty answer is enough: its presence marks the text as a dictionary word. The request
        // further down has the same kind but no such answer, so its kind is ignored and the model
        // decides between translating and polishing.
        word.dictionaryAnswer = LookupAnswer();
        QCOMPARE(int(aiTaskFor(word)), task >= 0 ? task : int(AiTask::Translate));
        SentenceRequest sentence;
        sentence.kind = k;
        QCOMPARE(aiTaskFor(sentence), AiTask::Translate);
        sentence.model = LookupModel::Polish;
        QCOMPARE(aiTaskFor(sentence), AiTask::Polish);
    }

    void requestCarriesTextToneModelAndKey_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("promptHas");
        // clang-format off
        QTest::newRow("translate en") << "translation" << "concise" << "I has a apple" << "into Simplified Chinese";
        QTest::newRow("translate zh") << "translation" << "concise" << "我有一个苹果" << "into English";
        QTest::newRow("polish concise") << "polish" << "concise" << "I has a apple" << "Tone: concise";
        QTest::newRow("polish friendly") << "polish" << "friendly" << "I has a apple" << "Tone: friendly";
        QTest::newRow("polish professional") << "polish" << "professional" << "我有一个苹果" << "Tone: professional";
        // clang-format on
    }
    // Follows one request in both directions: the reply as the caller sees it, then the recorded
    // HTTP request. Reading the record after ask() has returned means the request has certainly
    // arrived.
    void requestCarriesTextToneModelAndKey()
    {
        QFETCH(QString, model);
        QFETCH(QString, tone);
        QFETCH(QString, text);
        QFETCH(QString, promptHas);
        // The two tasks name their result field differently, polished and translation, yet both
        // must come out in the same translations list.
        FakeProvider provider(
            ok(model == u"polish" ? "{\"polished\":\"I have an apple.\"}" : "{\"translation\":\"译文\"}"));
        AiSentenceService service(provider.settings());
        const LookupReply reply = ask(service, sentence(text, model, tone));
        QCOMPARE(reply.status, 200);
        QCOMPARE(translation(reply), model == u"polish" ? QStringLiteral("I have an apple.") : QStringLiteral("译文"));
        // A sentence has no dictionary entry, so the reply must not carry an empty one.
        QVERIFY(!json(reply).contains("word"));

        QCOMPARE(provider.server.requests().size(), 1);
        const SeenRequest seen = provider.server.requests().first();
        QCOMPARE(seen.method, QByteArray("POST"));
        QCOMPARE(seen.target, QByteArray("/v1/chat/completions"));
        QCOMPARE(seen.header("authorization"), "Bearer " + kKey.toUtf8());
        QVERIFY(seen.header("content-type").startsWith("application/json"));
        const QJsonObject body = QJsonDocument::fromJson(seen.body).object();
        QCOMPARE(body.value("model").toString(), QStringLiteral("test-model"));
        const QJsonArray messages = body.value("messages").toArray();
        // Two messages and no more: the instructions as system, then the text as user. The text is
        // compared unchanged, so it is not mixed into the instructions.
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.at(0).toObject().value("role").toString(), QStringLiteral("system"));
        QVERIFY2(messages.at(0).toObject().value("content").toString().contains(promptHas),
                 qPrintable(messages.at(0).toObject().value("content").toString()));
        QCOMPARE(messages.at(1).toObject().value("role").toString(), QStringLiteral("user"));
        QCOMPARE(messages.at(1).toObject().value("content").toString(), text);
    }

    // With an empty key the header must be left out altogether and not sent with an empty token.
    void noKeyNoAuthorizationHeader()
    {
        FakeProvider provider;
        AiSettings s = provider.settings();
        s.apiKey.clear(); // a local server
        AiSentenceService service(s);
        QCOMPARE(ask(service, sentence("I has a apple")).status, 200);
        QVERIFY(provider.server.requests().first().header("authorization").isNull());
    }

    // Each row pairs what the provider sends with what the caller gets. Of the statuses tried here
    // only 429 is passed on; the others become 502, including a 200 whose body cannot be used. The
    // headers column holds one "Name: value" line or nothing.
    void failuresAreChineseTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("replyStatus");
        QTest::addColumn<QString>("says");
        QTest::addColumn<ServiceError::Kind>("kind");
        // Imitates a provider that quotes the key in its error. Where that message is passed on,
        // as in the 400 row, the key must have turned into ***.
        const QByteArray echoKey =
            QByteArray("{\"error\":{\"message\":\"Incorrect API key provided: ") + kKey.toUtf8() + "\"}}";
        QTest::newRow("401 bad key") << 401 << QByteArray() << echoKey << 502
                                     << "AI 服务拒绝了 API 密钥（HTTP 401），请在设置 → AI 服务中检查密钥"
                                     << ServiceError::Kind::Unauthorized;
        QTest::newRow("403 forbidden") << 403 << QByteArray() << echoKey << 502 << "AI 服务拒绝了 API 密钥（HTTP 403）"
                                       << ServiceError::Kind::Unauthorized;
        // The wait from Retry-After has to appear twice: in the text as 20 seconds and in the
        // error's number. The next row has no such header and expects the text without a wait and
        // -1 as the number.
        QTest::newRow("429 with hint")
            << 429 << QByteArray("Retry-After: 20") << QByteArray("{\"error\":{\"message\":\"Rate limit reached\"}}")
            << 429 << "AI 服务的额度已用完或请求过于频繁（HTTP 429），请 20 秒后再试：Rate limit reached"
            << ServiceError::Kind::RateLimited;
        QTest::newRow("429 without hint")
            << 429 << QByteArray() << QByteArray("{}") << 429 << "AI 服务的额度已用完或请求过于频繁（HTTP 429）"
            << ServiceError::Kind::RateLimited;
        // Here error is a plain string and not an object with a message, and the text names the
        // configured model.
        QTest::newRow("404 model") << 404 << QByteArray() << QByteArray("{\"error\":\"model not found\"}") << 502
                                   << "AI 服务找不到模型“test-model”或接口（HTTP 404），请检查服务地址和模型名称"
                                   << ServiceError::Kind::UnknownModel;
        QTest::newRow("500 down") << 500 << QByteArray() << QByteArray("oops") << 502 << "AI 服务暂时不可用（HTTP 500）"
                                  << ServiceError::Kind::HttpStatus;
        QTest::newRow("400 echoes provider, not the key")
            << 400 << QByteArray() << echoKey << 502 << "AI 服务拒绝了请求（HTTP 400）：Incorrect API key provided: ***"
            << ServiceError::Kind::HttpStatus;
        // From here on the HTTP call succeeds and the content fails: a body that is not JSON, a
        // message without JSON, and a message of blanks each have a text of their own.
        QTest::newRow("200 not json") << 200 << QByteArray() << QByteArray("<html>gateway</html>") << 502
                                      << "AI 的回答无法使用：服务的回答不是 JSON" << ServiceError::Kind::BadBody;
        QTest::newRow("200 chatter only")
            << 200 << QByteArray() << completion("Sure! I can translate that for you.") << 502
            << "AI 的回答无法使用：模型没有按要求给出 JSON" << ServiceError::Kind::BadBody;
        QTest::newRow("200 empty") << 200 << QByteArray() << completion("  ") << 502
                                   << "AI 的回答无法使用：模型的回答是空的" << ServiceError::Kind::BadBody;
    }
    void failuresAreChineseTexts()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, headers);
        QFETCH(QByteArray, body);
        QFETCH(int, replyStatus);
        QFETCH(QString, says);
        QFETCH(ServiceError::Kind, kind);
        CannedReply reply{status, {}, body};
        // Splits at the first colon: "Retry-After: 20" has it at index 11, which gives the name
        // "Retry-After" and, after trimming, the value "20".
        if (!headers.isEmpty())
            reply.headers.append({headers.left(headers.indexOf(':')), headers.mid(headers.indexOf(':') + 1).trimmed()});
        FakeProvider provider(reply);
        AiSentenceService service(provider.settings());
        const LookupReply answer = ask(service, sentence("I has a apple"));
        QCOMPARE(answer.status, replyStatus);
        QCOMPARE(answer.toError().kind, kind);
        if (kind == ServiceError::Kind::RateLimited)
            QCOMPARE(answer.toError().retryAfterSeconds, headers.isEmpty() ? -1 : 20);
        const QString text = answer.message;
        // Compared as a prefix, so a row may leave off the end of a long text.
        QVERIFY2(text.startsWith(says), qPrintable(text));
        // Runs for each row, so it also covers those where the provider echoes the key.
        QVERIFY(!text.contains(kKey));
    }

    // The how column picks the setup in the test below. Only the silent row ends in 504; the
    // others are 502, including the two whose address or proxy is rejected.
    void transportFailures_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("replyStatus");
        QTest::addColumn<QString>("says");
        QTest::newRow("nothing listening") << "refused" << 502 << "无法连接 AI 服务 127.0.0.1：服务未运行或网络不通";
        QTest::newRow("slow past the timeout") << "silent" << 504 << "AI 服务在 1 秒内没有回答，请稍后再试";
        QTest::newRow("connection closed") << "close" << 502 << "AI 服务 127.0.0.1 中断了连接，请稍后再试";
        QTest::newRow("not http") << "ftp" << 502 << "AI 服务地址无效：应为 http:// 或 https:// 开头的地址";
        QTest::newRow("bad proxy") << "proxy" << 502 << "网络代理地址无效";
    }
    void transportFailures()
    {
        QFETCH(QString, how);
        QFETCH(int, replyStatus);
        QFETCH(QString, says);
        // With the last field set the server takes the request and never answers. The silent row
        // needs that; the other rows replace the address or the proxy.
        FakeProvider provider(CannedReply{200, {}, {}, 0, true});
        QTcpServer closer; // accepts, reads the request, hangs up
        AiSettings s = provider.settings();
        // One second keeps the silent row short, and its expected text names that same second.
        s.timeout = 1000ms;
        if (how == u"refused") {
            // Listening and closing again yields a port that was free a moment ago, so a
            // connection to it is refused.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            s.baseUrl = QStringLiteral("http://127.0.0.1:%1/v1").arg(probe.serverPort());
            probe.close();
        } else if (how == u"close") {
            QVERIFY(closer.listen(QHostAddress::LocalHost));
            // These handlers run on this thread's event loop. That is why the test polls further
            // down and does not call ask(), which would block the loop and leave the request
            // unread.
            connect(&closer, &QTcpServer::newConnection, &closer, [&closer] {
                QTcpSocket *socket = closer.nextPendingConnection();
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    // The request is read before the hang-up, so the client loses a working
                    // connection while it waits for an answer, which is a different case from
                    // being refused.
                    socket->readAll();
                    socket->abort();
                });
            });
            s.baseUrl = QStringLiteral("http://127.0.0.1:%1/v1").arg(closer.serverPort());
        } else if (how == u"ftp") {
            s.baseUrl = QStringLiteral("ftp://127.0.0.1/v1");
        } else if (how == u"proxy") {
            // The password in this address is what the last check of the test looks for: an error
            // about the proxy must not repeat it.
            s.proxy = QStringLiteral("gopher://user:pw@127.0.0.1:1");
        }
        AiSentenceService service(s);
        std::optional<LookupReply> reply;
        service.answer(sentence("I has a apple"), [&reply](LookupReply r) {
            // The callback may come on another thread. Handing the reply to the application object
            // stores it on the main thread, the same one that polls it, so no lock is needed.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [&reply, r] { reply = r; });
        });
        QTRY_VERIFY_WITH_TIMEOUT(reply.has_value(), 15000); // the event loop runs the closer
        QCOMPARE(reply->status, replyStatus);
        // Running out of time has its own kind; the other rows, bad addresses included, count as
        // transport failures.
        QCOMPARE(reply->toError().kind, how == u"silent" ? ServiceError::Kind::Timeout : ServiceError::Kind::Transport);
        const QString text = reply->message;
        QVERIFY2(text.startsWith(says), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("pw")));
    }

    // What models write around their JSON, and what the answer becomes.
    void jsonRepair_data()
    {
        QTest::addColumn<int>("task");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("expected"); // the answer as JSON, or "!" + error text
        const int tr = int(AiTask::Translate), ex = int(AiTask::Examples), rel = int(AiTask::Related),
                  ant = int(AiTask::Antonyms);
        // Many differently wrapped contents must come down to this one answer.
        const QString good = "{\"translations\":[{\"translation\":\"我有一个苹果\"}]}";
        // clang-format off
        QTest::newRow("clean") << tr << "{\"translation\":\"我有一个苹果\"}" << good;
        QTest::newRow("json fence") << tr << "```json\n{\"translation\": \"我有一个苹果\"}\n```" << good;
        QTest::newRow("bare fence") << tr << "```\n{\"translation\":\"我有一个苹果\"}\n```" << good;
        // The object ends at its own closing brace, so the second pair of braces in the closing
        // words must not be drawn in.
        QTest::newRow("prose around") << tr << "Here you go: {\"translation\":\"我有一个苹果\"} Hope it helps {:}" << good;
        // The reasoning holds a complete and well-formed object. It has to be removed before the
        // search, or "wrong" would be taken as the first match.
        QTest::newRow("reasoning block") << tr << "<think>maybe {\"translation\":\"wrong\"}</think>\n{\"translation\":\"我有一个苹果\"}" << good;
        // Braces and escaped quotes inside a string are text: counting braces without regard to
        // strings would end the object too early.
        QTest::newRow("braces in string") << tr << QString::fromUtf8("{\"translation\":\"集合 {a} 与 \\\"}\\\"\"}")
                                          << QString::fromUtf8("{\"translations\":[{\"translation\":\"集合 {a} 与 \\\"}\\\"\"}]}");
        QTest::newRow("padded value") << tr << QString::fromUtf8("{\"translation\":\"  我有一个苹果 \\n\"}") << good;
        // Only line breaks at the end go; the one between the two lines stays, because it belongs
        // to the text.
        QTest::newRow("trailing line breaks dropped") << int(AiTask::Polish) << "{\"polished\":\"I went home.\\ntouch /tmp/x\\n\\r\\n\"}"
                                                      << "{\"translations\":[{\"translation\":\"I went home.\\ntouch /tmp/x\"}]}";
        // A list of strings is joined with line breaks into a single translation.
        QTest::newRow("list of pieces") << tr << "{\"translation\":[\"第一句。\",\"第二句。\"]}"
                                        << QString::fromUtf8("{\"translations\":[{\"translation\":\"第一句。\\n第二句。\"}]}");
        // The field name of another task is accepted, but an unknown name is not, as the next row
        // shows.
        QTest::newRow("other task's name") << tr << "{\"polished\":\"我有一个苹果\"}" << good;
        QTest::newRow("missing field") << tr << "{\"answer\":\"我有一个苹果\"}" << "!缺少 translation 字段";
        // A number is not converted to text; it gives the same error as an empty string.
        QTest::newRow("wrong type") << tr << "{\"translation\":42}" << "!translation 字段不是非空文本";
        QTest::newRow("empty value") << tr << "{\"translation\":\"\"}" << "!translation 字段不是非空文本";
        QTest::newRow("truncated") << tr << "{\"translation\":\"我有一" << "!模型没有按要求给出 JSON";
        QTest::newRow("array at top") << tr << "[\"我有一个苹果\"]" << "!模型没有按要求给出 JSON";
        // Of three entries one survives: the second has no translation and the third has a number
        // as its source. When none is left, as in the next row, the whole answer fails.
        QTest::newRow("examples keep complete pairs") << ex
            << "{\"examples\":[{\"source\":\"I eat an apple.\",\"translation\":\"我吃一个苹果。\"},{\"source\":\"No pair\"},{\"source\":7,\"translation\":\"x\"}]}"
            << "{\"examples\":[{\"source\":\"I eat an apple.\",\"translation\":\"我吃一个苹果。\"}]}";
        QTest::newRow("examples none usable") << ex << "{\"examples\":[{\"source\":\"x\"}]}" << "!没有可用的例句";
        // A single object in place of the list is read as a list of one, and its meaning becomes
        // the definition.
        QTest::newRow("related as one object") << rel << "{\"candidates\":{\"spell\":\"fruit\",\"meaning\":\"水果\"}}"
            << "{\"candidates\":[{\"explains\":[{\"definitions\":[\"水果\"]}],\"spell\":\"fruit\"}]}";
        // Spellings are compared without regard to case and the first one wins: "Pear" is dropped
        // although it has a meaning, so the remaining "pear" has no definitions. The blank
        // spelling and the bare string go too.
        QTest::newRow("related duplicates and blanks dropped") << rel
            << "{\"candidates\":[{\"spell\":\"pear\"},{\"spell\":\"Pear\",\"meaning\":\"梨\"},{\"spell\":\" \"},\"x\"]}"
            << "{\"candidates\":[{\"explains\":[{\"definitions\":[]}],\"spell\":\"pear\"}]}";
        // In this row and the three after it the first brace does not open a usable object. The
        // search must go on from a later brace, even one inside the failed stretch.
        QTest::newRow("stray brace in the prose first") << tr << "Answer {as asked}: {\"translation\":\"我有一个苹果\"}" << good;
        QTest::newRow("unclosed brace in the prose first") << tr << "Sure { here: {\"translation\":\"我有一个苹果\"}" << good;
        // The lone quote in the prose opens a string as far as brace matching goes and could
        // swallow the real object, so a failed start must not carry its string state over to the
        // next attempt.
        QTest::newRow("odd quote in an unclosed brace") << tr << "Well { it's \"quoted: {\"translation\":\"我有一个苹果\"}" << good;
        QTest::newRow("nested object wins when the outer fails") << tr << "{note {\"translation\":\"我有一个苹果\"}}" << good;
        // Without a closing tag there is no block to remove, and the object after the tag is still
        // used.
        QTest::newRow("unclosed reasoning block") << tr << "<think>{\"translation\":\"我有一个苹果\"}" << good;
        QTest::newRow("two reasoning blocks") << tr << "<think>a</think><think>{\"translation\":\"x\"}</think>{\"translation\":\"我有一个苹果\"}" << good;
        // A word can lack antonyms, so an empty list is a valid result here. For related words, in
        // the next row, the same empty list is an error.
        QTest::newRow("no antonyms is an answer") << ant << "{\"candidates\":[]}" << "{\"candidates\":[]}";
        QTest::newRow("related empty is not") << rel << "{\"candidates\":[]}" << "!没有可用的条目";
        // clang-format on
    }
    void jsonRepair()
    {
        QFETCH(int, task);
        QFETCH(QString, content);
        QFETCH(QString, expected);
        // The content is wrapped as a complete provider response first, so the reader goes through
        // both layers of JSON.
        const auto result = AiAnswer::read(AiTask(task), completion(content), {});
        if (expected.startsWith(u'!')) {
            QVERIFY2(!result, result ? lookupAnswerJson(*result).constData() : "");
            QCOMPARE(result.error(), expected.mid(1));
        } else {
            QVERIFY2(result, result ? "" : qPrintable(result.error()));
            // Compared as parsed objects, so the order of keys and the spacing do not matter.
            QCOMPARE(QJsonDocument::fromJson(lookupAnswerJson(*result)).object(),
                     QJsonDocument::fromJson(expected.toUtf8()).object());
        }
    }

    // Answers built to make the check scan once per brace (well under the 4 MiB answer cap):
    // each is read in a few scans of its length. A check that is still busy after 30 s
    // would hold every AI lookup of the process: that is a failure, not slowness.
    void hostileAnswersAreReadInFewScans_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("expected"); // the translation, or "!" + error text
        const QString object = QStringLiteral("{\"translation\":\"ok\"}");
        // The repeated pieces below may be longer than one character: <think> has seven, which
        // makes 2.8 MB, still under the cap.
        const qsizetype n = 400000; // 400 KB of braces, a tenth of the answer cap
        QTest::newRow("open braces") << QString(n, u'{') << "!模型没有按要求给出 JSON";
        QTest::newRow("open braces, then the object") << QString(n, u'{') + object << "ok";
        // The innermost pair is a valid empty object, so the error is the missing field and not
        // missing JSON.
        QTest::newRow("closed brace pairs that are no objects")
            << QString(n, u'{') + QString(n, u'}') << "!缺少 translation 字段";
        QTest::newRow("key openers") << QStringLiteral("{\"").repeated(n) << "!模型没有按要求给出 JSON";
        QTest::newRow("reasoning openers") << QStringLiteral("<think>").repeated(n) + object << "ok";
        // The first object that parses is the one used. It has no translation, so the answer fails
        // although a good object follows the empty ones.
        QTest::newRow("empty objects before") << QStringLiteral("{ }").repeated(n) + object << "!缺少 translation 字段";
        // The innermost key has no value, so the text is not valid JSON at any depth, and each
        // level is a new chance to start a scan.
        QTest::newRow("deep nesting") << QStringLiteral("{\"a\":").repeated(n) + QString(n, u'}')
                                      << "!模型没有按要求给出 JSON";
    }
    void hostileAnswersAreReadInFewScans()
    {
        QFETCH(QString, content);
        QFETCH(QString, expected);
        struct Outcome {
            std::mutex mutex;
            std::condition_variable done;
            std::optional<std::expected<LookupAnswer, QString>> result;
        };
        // Shared ownership is needed because the thread is detached: if the test gives up after 30
        // s, the thread still has a valid place for its result. A joined thread would make the
        // test wait for the very check it calls stuck.
        auto outcome = std::make_shared<Outcome>();
        std::thread([outcome, body = completion(content)] {
            auto r = AiAnswer::read(AiTask::Translate, body, {});
            // The lock is taken only after the reading is done; otherwise the waiting side could
            // not get it back at its deadline.
            std::lock_guard lock(outcome->mutex);
            outcome->result = std::move(r);
            outcome->done.notify_all();
        }).detach();
        std::unique_lock lock(outcome->mutex);
        // The predicate covers a result that was ready before the wait began, whose notification
        // would be missed, and wake-ups without a cause.
        if (!outcome->done.wait_for(lock, 30s, [&] { return outcome->result.has_value(); }))
            QFAIL("the answer check was still busy after 30 s");
        const auto &result = *outcome->result;
        if (expected.startsWith(u'!')) {
            QVERIFY(!result);
            QCOMPARE(result.error(), expected.mid(1));
        } else {
            QVERIFY2(result, result ? "" : qPrintable(result.error()));
            QCOMPARE(result->translation(), expected);
        }
    }

    // A provider answer that takes long to check does not hold the client: another call's
    // transfer still runs and its reply comes, and the service's owner can stop.
    void answerCheckDoesNotHoldOtherLookups()
    {
        // The useful object comes after 200000 open braces, so this answer takes the check some
        // work and is still expected to succeed.
        FakeProvider slowCheck(ok(QString(200000, u'{') + QStringLiteral("{\"translation\":\"late\"}")));
        FakeProvider quick;
        // Both services share one client, which is the point of the test: with a client each, a
        // check that blocked transfers would go unnoticed.
        auto client = std::make_shared<ChatClient>();
        AiSentenceService first(slowCheck.settings(), client);
        AiSentenceService second(quick.settings(), client);
        std::promise<LookupReply> a;
        first.answer(sentence("one long answer"), [&a](LookupReply r) { a.set_value(std::move(r)); });
        // The quick call is made while the first one is under way, and ask() returns only when its
        // reply is there.
        QCOMPARE(translation(ask(second, sentence("I has a apple"))), QStringLiteral("我有一个苹果"));
        auto late = a.get_future();
        // The wait has a limit, so a lost callback fails the test instead of hanging it. The
        // future may be taken after the value was set, since the promise keeps it.
        QCOMPARE(late.wait_for(60s), std::future_status::ready);
        QCOMPARE(translation(late.get()), QStringLiteral("late"));
    }

    void sameRequestAnsweredFromCache()
    {
        FakeProvider provider;
        AiSentenceService service(provider.settings());
        QCOMPARE(translation(ask(service, sentence("I has a apple"))), QStringLiteral("我有一个苹果"));
        QCOMPARE(translation(ask(service, sentence("I has a apple"))), QStringLiteral("我有一个苹果"));
        // The counts in this test add up over its whole length: 1 here, then 3 after a new tone
        // and a new model name, 4 after the joined pair, and 6 after a failure and its retry.
        QCOMPARE(provider.server.requests().size(), 1);
        // Another tone, model name or provider is another question.
        ask(service, sentence("I has a apple", "polish", "friendly"));
        AiSettings other = provider.settings();
        other.modelName = QStringLiteral("other-model");
        // Changes the settings of the same service. The text was answered before under the old
        // model name, and that stored answer must not be used for the new one.
        service.setSettings(other);
        ask(service, sentence("I has a apple"));
        QCOMPARE(provider.server.requests().size(), 3);
        // Asked again while the first is on its way: one request, both answered.
        provider.answer(
            CannedReply{200, {{"Content-Type", "application/json"}}, completion("{\"translation\":\"慢\"}"), 300});
        std::promise<LookupReply> first, second;
        service.answer(sentence("slow one"), [&first](LookupReply r) { first.set_value(r); });
        // The 300 ms delay of the reply keeps the first call open while the second one joins it.
        // Both callbacks must run, yet the provider sees a single request; two separate ones would
        // make the count 5.
        service.answer(sentence("slow one"), [&second](LookupReply r) { second.set_value(r); });
        QCOMPARE(translation(first.get_future().get()), QStringLiteral("慢"));
        QCOMPARE(translation(second.get_future().get()), QStringLiteral("慢"));
        QCOMPARE(provider.server.requests().size(), 4);
        // Failures are not kept: the next try asks again.
        provider.answer(CannedReply{500, {}, "down"});
        // If this failure were stored, the same sentence asked two lines below would get 502 again
        // without a request.
        QCOMPARE(ask(service, sentence("a new sentence here")).status, 502);
        provider.answer(ok("{\"translation\":\"新句子\"}"));
        QCOMPARE(translation(ask(service, sentence("a new sentence here"))), QStringLiteral("新句子"));
        QCOMPARE(provider.server.requests().size(), 6);
    }

    void proxyIsUsed()
    {
        // The proxy sends from a loopback address of its own, so the provider can tell a relayed
        // request from a direct one by its peer.
        const QHostAddress outgoing(QStringLiteral("127.0.0.3"));
        QString error;
        auto proxy = wl::test::LocalProxy::start(wl::test::LocalProxy::Kind::Tinyproxy, outgoing, &error);
        // A missing tinyproxy skips the test, as it says nothing about the service.
        if (!proxy)
            QSKIP(qPrintable("tinyproxy: " + error));
        // The provider is not on 127.0.0.1 or localhost, which are always reached directly.
        FakeProvider provider(ok("{\"translation\":\"经代理\"}"), QHostAddress(QStringLiteral("127.0.0.5")));
        AiSettings s = provider.settings();
        s.baseUrl = QStringLiteral("http://127.0.0.5:%1/v1").arg(provider.server.port());
        s.proxy = QStringLiteral("http://127.0.0.1:%1").arg(proxy->port());
        AiSentenceService service(s);
        QCOMPARE(translation(ask(service, sentence("through the proxy please"))), QStringLiteral("经代理"));
        // Two independent signs: the provider saw the proxy's address as its peer, and the proxy
        // logged the provider's address as its target.
        QCOMPARE(provider.server.requests().first().peer, outgoing);
        QVERIFY(proxy->log().contains(QStringLiteral("127.0.0.5")));
    }

    void probeReportsTimeOrError()
    {
        FakeProvider provider(ok("{\"translation\":\"你好\"}"));
        // This service has no settings of its own; the probe uses the ones it is given, as when
        // values are tried before they are saved.
        AiSentenceService service;
        std::promise<std::expected<std::chrono::milliseconds, QString>> p1;
        service.probe(provider.settings(), [&p1](auto r) { p1.set_value(r); });
        const auto good = p1.get_future().get();
        QVERIFY2(good, good ? "" : qPrintable(good.error()));
        provider.answer(CannedReply{401, {}, "{}"});
        std::promise<std::expected<std::chrono::milliseconds, QString>> p2;
        // Same settings as the first probe but a new answer from the provider. The expected error
        // shows that a probe really asks each time and does not repeat an earlier result. It needs
        // a second promise because a promise takes one value.
        service.probe(provider.settings(), [&p2](auto r) { p2.set_value(r); });
        const auto bad = p2.get_future().get();
        QVERIFY(!bad);
        QVERIFY(bad.error().startsWith(QStringLiteral("AI 服务拒绝了 API 密钥")));
    }
};

// The service behind the lookup engine, on a small dictionary.
class TestAiBehindEngine : public QObject
{
    Q_OBJECT

    DictionaryFixture m_fixture;
    // Path of the dictionary that initTestCase writes once; each test opens its own engine on it.
    QString m_db;

    // Builds the request from its wire names, as the HTTP server would receive them, with the tone
    // fixed to concise. The result is dereferenced unchecked, so the names passed in must be
    // valid.
    static LookupReply lookup(const LookupEngine &engine, const QString &kind, const QString &engineName,
                              const QString &text, const QString &model = QStringLiteral("translation"))
    {
        return engine.lookup(*lookupRequestFromWire(model, kind, engineName, u"concise", text.toUtf8()));
    }

private slots:
    // The tests rely on what is and is not here: apple has a related word and an example but no
    // antonym, and go has the form went.
    void initTestCase()
    {
        wl::test::clearProxyEnvironment();
        using E = DictionaryFixture::English;
        m_fixture.add(E{"apple", 900, "ˈæpl", {{"n.", {"苹果"}, false}}, {}});
        m_fixture.add(E{"pear", 3000, "peə", {{"n.", {"梨"}, false}}, {}});
        m_fixture.add(E{"go", 35, "ɡəʊ", {{"vi.", {"去"}, false}}, {}});
        m_fixture.forms("go", {{"went", "过去式"}});
        m_fixture.related("apple", {"pear"});
        m_fixture.examples("apple", {"an apple a day"});
        m_db = m_fixture.write();
    }

    // Goes through three routes with one provider and counts its requests: the sentence asks it,
    // the word with engine "ai" asks it again, and the word without that engine must leave the
    // count at 2.
    void sentenceTranslatedAndWordKept()
    {
        FakeProvider provider;
        auto service = std::make_shared<AiSentenceService>(provider.settings());
        LookupEngine engine(m_db, service);
        QCOMPARE(translation(lookup(engine, "prefix", "", "I has a apple")), QStringLiteral("我有一个苹果"));

        provider.answer(ok("{\"examples\":[{\"source\":\"She ate an apple.\",\"translation\":\"她吃了一个苹果。\"}]}"));
        const QJsonObject examples = json(lookup(engine, "example", "ai", "apple"));
        // The phonetic comes from the dictionary and the examples from the AI, so this checks that
        // the two are merged into one reply.
        QCOMPARE(examples.value("word")
                     .toObject()
                     .value("phonetics")
                     .toArray()
                     .first()
                     .toObject()
                     .value("phonetic")
                     .toString(),
                 QStringLiteral("ˈæpl"));
        QCOMPARE(examples.value("examples").toArray(),
                 (QJsonArray{QJsonObject{{"source", "She ate an apple."}, {"translation", "她吃了一个苹果。"}}}));
        const QJsonArray messages =
            QJsonDocument::fromJson(provider.server.requests().last().body).object().value("messages").toArray();
        QVERIFY(messages.at(0).toObject().value("content").toString().contains("example sentences"));
        QCOMPARE(messages.at(1).toObject().value("content").toString(), QStringLiteral("apple"));
        QCOMPARE(provider.server.requests().size(), 2);

        // Without engine "ai" the example kind is the dictionary's.
        const QJsonObject offline = json(lookup(engine, "example", "", "apple"));
        QCOMPARE(offline.value("examples").toArray().first().toObject().value("source").toString(),
                 QStringLiteral("an apple a day"));
        QCOMPARE(provider.server.requests().size(), 2);
    }

    // The field column names what the dictionary's own answer must still contain. For antonym that
    // is just the word, since the fixture has no antonyms for apple.
    void wordKindsNeverWaitAndSurviveDeadProvider_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("engineName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        // clang-format off
        QTest::newRow("prefix with ai") << "prefix" << "ai" << "apple" << "word";
        QTest::newRow("form with ai") << "form" << "ai" << "go" << "candidates";
        QTest::newRow("suggestion with ai") << "suggestion" << "ai" << "apple" << "candidates";
        QTest::newRow("antonym with ai") << "antonym" << "ai" << "apple" << "word";
        QTest::newRow("example with ai") << "example" << "ai" << "apple" << "examples";
        // clang-format on
    }
    void wordKindsNeverWaitAndSurviveDeadProvider()
    {
        QFETCH(QString, kind);
        QFETCH(QString, engineName);
        QFETCH(QString, text);
        QFETCH(QString, field);
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        AiSettings dead;
        dead.baseUrl = QStringLiteral("http://127.0.0.1:%1/v1").arg(probe.serverPort());
        dead.modelName = QStringLiteral("m");
        // The port is free again before the engine is built, so calls to this provider are refused
        // at once and no test row waits for a timeout.
        probe.close();
        LookupEngine engine(m_db, std::make_shared<AiSentenceService>(dead));
        const LookupReply reply = lookup(engine, kind, engineName, text);
        // A word has the dictionary to fall back on, so the provider's failure must not show in
        // the status. The sentence at the end has no such fallback and reports 502.
        QCOMPARE(reply.status, 200);
        QVERIFY2(json(reply).contains(field), reply.httpBody().constData());
        // A sentence says what went wrong.
        const LookupReply sentenceReply = lookup(engine, "prefix", "", "I has a apple");
        QCOMPARE(sentenceReply.status, 502);
        QVERIFY(sentenceReply.message.startsWith(QStringLiteral("无法连接 AI 服务")));
    }

    // Without settings a sentence gets 501 and a hint where to set the service up, which differs
    // from the 502 of a provider that fails. A word asked with engine "ai" is still answered.
    void unconfiguredSaysWhereToSetIt()
    {
        LookupEngine engine(m_db, std::make_shared<AiSentenceService>());
        const LookupReply reply = lookup(engine, "prefix", "ai", "I has a apple");
        QCOMPARE(reply.status, 501);
        QCOMPARE(reply.message, QStringLiteral("整句翻译需要配置 AI 服务（设置 → AI 服务），离线词典只能查词"));
        QCOMPARE(lookup(engine, "example", "ai", "apple").status, 200);
    }

    // Over HTTP with the provider hanging: clients that send AI lookups and go away at once,
    // more of them than the server has connections and again and again, give their provider
    // calls up, and /healthz and dictionary lookups keep answering meanwhile.
    void abandonedRequestsGiveTheirProviderCallsUp()
    {
        FakeProvider provider(CannedReply{200, {}, {}, 0, true}); // reads and never answers
        auto client = std::make_shared<ChatClient>();
        auto engine = std::make_shared<const LookupEngine>(
            m_db, std::make_shared<AiSentenceService>(provider.settings(), client));
        LookupHttpOptions options;
        // Fewer than the 60 clients of a round, so the test also covers clients that find no free
        // connection.
        options.maxConnections = 48;
        auto server = makeLookupServer(engine, options);
        const auto listening = server->listen(QStringLiteral("127.0.0.1"), 0);
        QVERIFY2(listening, listening ? "" : qPrintable(listening.error()));
        const int port = server->port();
        const auto get = [](const QByteArray &target) {
            return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        };
        const auto status = [](const QByteArray &response) {
            // In "HTTP/1.1 200 OK" the three digits start at index 9. An empty or foreign response
            // gives -1, which matches no expected status.
            return response.startsWith("HTTP/1.") ? response.mid(9, 3).toInt() : -1;
        };
        for (int round = 0; round < 3; ++round) {
            {
                std::vector<std::unique_ptr<wl::test::RawSocket>> gone;
                for (int i = 0; i < 60; ++i) {
                    gone.push_back(std::make_unique<wl::test::RawSocket>(port));
                    // The number makes each query unique over the whole test: round 1 and client 5
                    // give 105, and 60 clients cannot reach the next hundred. Equal texts would be
                    // joined into one provider call.
                    gone.back()->send(get("/api/v1/polish?kind=prefix&engine=ai&tone=concise&query=text%20"
                                          + QByteArray::number(round * 100 + i)));
                }
                // Counts over all rounds so far: 30, 60, then 90. Half of a round's 60 clients is
                // asked for, because the connection limit can keep some from getting through.
                // Leaving the block then drops the sockets together.
                QVERIFY(provider.server.waitForRequests((round + 1) * 30, 20000));
            }
            // The provider never answers and its timeout is 20 s, so a count that falls to 0
            // within 15 s comes from calls being given up, not from replies.
            QTRY_COMPARE_WITH_TIMEOUT(client->inFlight(), 0, 15000);
            // Needs a free connection, so it also shows that the abandoned clients have released
            // theirs.
            wl::test::RawSocket health(port);
            health.send(get("/healthz"));
            QCOMPARE(status(health.readResponses(1, 5000)), 200);
            wl::test::RawSocket word(port);
            word.send(get("/api/v1/translation?kind=prefix&engine=&tone=concise&query=apple"));
            QCOMPARE(status(word.readResponses(1, 5000)), 200);
        }
        server->stop();
    }

    void slowProviderDoesNotHoldWordLookups()
    {
        FakeProvider provider(CannedReply{200, {}, {}, 0, true}); // never answers
        auto service = std::make_shared<AiSentenceService>(provider.settings());
        LookupEngine engine(m_db, service);
        // Atomic because the callbacks may run on another thread than the one that reads the
        // count.
        std::atomic<int> answered{0};
        for (int i = 0; i < 20; ++i)
            engine.lookupAsync(*lookupRequestFromWire(u"translation", u"prefix", u"", u"concise",
                                                      QByteArray("sentence number ") + QByteArray::number(i)),
                               [&answered](LookupReply) { ++answered; });
        // Word lookups start only when all twenty sentences have reached the provider; otherwise
        // they might run before there is something to wait for. The texts differ by number, so
        // they are not joined into fewer requests.
        QVERIFY(provider.server.waitForRequests(20, 20000));
        // All twenty wait on the provider; word lookups answer on this thread meanwhile.
        for (const char *word : {"apple", "pear", "go"})
            QCOMPARE(lookup(engine, "prefix", "ai", word).status, 200);
        // Still 0 at the end, which proves that the words were answered during the wait and not
        // after it.
        QCOMPARE(answered.load(), 0);
    }
};

// wordlarkd with a provider: flags, and the key kept out of the command line and the output.
class TestAiWordlarkd : public QObject
{
    Q_OBJECT

private slots:
    void flags_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error"); // "" when accepted
        QTest::newRow("provider") << QStringList{"--ai-url", "http://127.0.0.1:11434/v1", "--ai-model", "qwen2.5:7b"}
                                  << "";
        // Arguments can be seen by other users in the process list, so a key given this way is
        // refused and the message names the two accepted ways.
        QTest::newRow("key as argument") << QStringList{
            "--ai-key",
            "sk-1"} << "--ai-key: give the key with --ai-key-file FILE or WORDLARK_AI_KEY, never on the command line";
        QTest::newRow("no model") << QStringList{"--ai-url", "https://api.example.org/v1"}
                                  << "--ai-url needs --ai-model";
        QTest::newRow("not http") << QStringList{"--ai-url", "file:///etc/passwd", "--ai-model", "m"}
                                  << "--ai-url: expected an http:// or https:// address, got file:///etc/passwd";
        QTest::newRow("password in url") << QStringList{"--ai-url", "https://u:p@api.example.org/v1", "--ai-model", "m"}
                                         << "--ai-url: put no user name or password in the address";
        QTest::newRow("missing key file")
            << QStringList{"--ai-key-file", "/nonexistent/key"} << "--ai-key-file: cannot read /nonexistent/key";
        // Zero lies just below the accepted range of 1 to 600 seconds.
        QTest::newRow("timeout") << QStringList{"--ai-timeout", "0"}
                                 << "--ai-timeout: expected 1 to 600 seconds, got 0";
    }
    void flags()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        const auto o = parseWordlarkdOptions(args);
        if (error.isEmpty())
            QVERIFY2(o, o ? "" : qPrintable(o.error()));
        else
            QVERIFY2(!o && o.error().startsWith(error), o ? "accepted" : qPrintable(o.error()));
    }

    // Runs the real daemon as a separate process with the key in its environment, then checks the
    // request the provider received and everything the daemon printed.
    void servesSentencesWithKeyFromEnvironment()
    {
        DictionaryFixture fixture;
        fixture.add(DictionaryFixture::English{"apple", 900, "ˈæpl", {{"n.", {"苹果"}, false}}, {}});
        const QString db = fixture.write();
        FakeProvider provider;
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        // The daemon gets its port as an argument and the test must know it too, so a free one is
        // looked up and released just before the start.
        const int port = probe.serverPort();
        probe.close();
        QProcess daemon;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("WORDLARK_AI_KEY", kKey);
        daemon.setProcessEnvironment(env);
        daemon.start(QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlarkd"),
                     {"--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--db", db, "--ai-url",
                      provider.server.url("/v1"), "--ai-model", "test-model"});
        QVERIFY(daemon.waitForStarted());
        httplib::Client client("127.0.0.1", port);
        // A started process is not yet listening, so the health address is polled until a first
        // response comes.
        QTRY_VERIFY_WITH_TIMEOUT(bool(client.Get("/healthz")), 10000);
        const auto sentenceReply =
            client.Get("/api/v1/translation?kind=prefix&engine=&tone=concise&query=I%20has%20a%20apple");
        // The result is empty when the connection failed, so it has to be checked before its
        // status is read.
        QVERIFY(sentenceReply);
        QCOMPARE(sentenceReply->status, 200);
        QVERIFY(QString::fromStdString(sentenceReply->body).contains(QStringLiteral("我有一个苹果")));
        QCOMPARE(provider.server.requests().first().header("authorization"), "Bearer " + kKey.toUtf8());
        // Asks with engine "ai" on purpose: a plain word is still the dictionary's, which the
        // request count at the end confirms.
        const auto wordReply = client.Get("/api/v1/translation?kind=prefix&engine=ai&tone=concise&query=apple");
        QVERIFY(wordReply && wordReply->status == 200);
        daemon.terminate();
        // Output is read after the daemon has ended, so it includes what is printed while shutting
        // down.
        QVERIFY(daemon.waitForFinished(10000));
        const QByteArray output = daemon.readAllStandardError() + daemon.readAllStandardOutput();
        // This line must be present, which proves that output was captured; the check for the key
        // would otherwise pass on empty text.
        QVERIFY(output.contains("sentences and polish go to"));
        QVERIFY(!output.contains(kKey.toUtf8()));
        QCOMPARE(provider.server.requests().size(), 1); // the word never reached the provider
    }
};

// Runs the three classes in turn, each in its own block so that one is destroyed before the next
// is built. Each run returns its number of failures, and combining them with OR keeps the exit
// status nonzero if one run failed. It is not a sum: 1 and 1 give 1.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        TestAiService t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestAiBehindEngine t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestAiWordlarkd t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "tst_ai_service.moc"
