// The built-in dictionary answered in this process: the lookup client's straight road through
// the engine on its worker thread, never through the host's `request` (so never through the
// user's proxy); AI answers that take long do not hold the worker; failures keep their kind.
#include "assistant/EngineLookupService.h"
#include "assistant/LookupClient.h"
#include "assistant/SettingStore.h"
#include "engine/LookupEngine.h"
#include "engine/SentenceService.h"
#include "support/DictionaryFixture.h"
#include "support/FakeHostChannel.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <mutex>

using namespace wl;
using wl::test::DictionaryFixture;
using wl::test::FakeHostChannel;

namespace {

// An AI service whose answers the test gives, from the test's thread, when it chooses.
class HeldSentences final : public SentenceService
{
public:
    void answer(const SentenceRequest &request, ReplyHandler done) override
    {
        std::lock_guard lock(m_mutex);
        m_texts.append(request.text);
        m_done.append(std::move(done));
    }
    qsizetype held() const
    {
        std::lock_guard lock(m_mutex);
        return m_done.size();
    }
    QString text(qsizetype i) const
    {
        std::lock_guard lock(m_mutex);
        return m_texts.at(i);
    }
    void release(qsizetype i, LookupReply reply)
    {
        ReplyHandler done;
        {
            std::lock_guard lock(m_mutex);
            done = std::move(m_done[i]);
        }
        done(std::move(reply));
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_texts;
    QList<ReplyHandler> m_done;
};

struct Rig {
    DictionaryFixture fixture;
    std::shared_ptr<HeldSentences> sentences = std::make_shared<HeldSentences>();
    FakeHostChannel host;
    SettingStore settings{host};
    std::unique_ptr<EngineLookupService> builtIn;
    std::unique_ptr<LookupClient> client;

    explicit Rig(bool withDictionary = true)
    {
        QString path = QStringLiteral("/nonexistent/wordlark-dict.sqlite");
        if (withDictionary) {
            fixture.add(DictionaryFixture::English{"hello", 2238, "həˈləu", {{"interj.", {"喂", "嘿"}, false}}, {}});
            path = fixture.write();
        }
        builtIn = std::make_unique<EngineLookupService>(std::make_shared<const LookupEngine>(path, sentences));
        client = std::make_unique<LookupClient>(host, settings, builtIn.get());
        host.holdRequests(true);
    }
};

} // namespace

namespace {

LookupRequest lookupOf(const QString &text, QStringView model = u"translation")
{
    LookupRequest request;
    request.model = lookupModelFromName(model).value();
    request.text = text;
    return request;
}

} // namespace

class TestEngineLookupService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A word is answered in process, parsed once; nothing goes through the host's `request`,
    // so a proxy switched on in the settings never sees the query.
    void wordAnsweredInProcess()
    {
        Rig r;
        r.settings.setProxyEnabled(true);
        r.settings.setProxyURL(QStringLiteral("http://127.0.0.1:3128"));
        const ServiceResult<LookupAnswer> answer = QCoro::waitFor(r.client->request(lookupOf(QStringLiteral("Hello"))));
        QVERIFY2(answer.has_value(), answer ? "" : qPrintable(answer.error().message()));
        QVERIFY(answer->word.has_value());
        QCOMPARE(answer->phonetic(), QStringLiteral("həˈləu"));
        QCOMPARE(answer->word->explains.value(0).definitions, (QStringList{"喂", "嘿"}));
        QCOMPARE(r.host.invokeNames(), QStringList());
        QCOMPARE(r.host.logLines,
                 QStringList{QStringLiteral(
                     "[API] REQUEST builtin:/translation?kind=prefix&engine=&tone=concise&query=Hello")});
    }

    // The user's own service address wins: the lookup goes over HTTP through the host, with
    // the proxy when it is switched on.
    void userServiceGoesOverHttp()
    {
        Rig r;
        r.settings.setServiceURL(QStringLiteral("https://dict.example.org/api/v1"));
        r.settings.setProxyEnabled(true);
        r.settings.setProxyURL(QStringLiteral("socks5://127.0.0.1:1080"));
        auto task = r.client->request(lookupOf(QStringLiteral("hello")));
        QTRY_COMPARE(r.host.heldCount(), 1);
        QCOMPARE(
            r.host.heldUrl(0),
            QStringLiteral("https://dict.example.org/api/v1/translation?kind=prefix&engine=&tone=concise&query=hello"));
        QCOMPARE(r.host.calls.last().args.value(QStringLiteral("proxy")).toString(),
                 QStringLiteral("socks5://127.0.0.1:1080"));
        r.host.release(0, QJsonValue(QStringLiteral("{\"translations\":[{\"translation\":\"你好\"}]}")));
        const ServiceResult<LookupAnswer> answer = QCoro::waitFor(task);
        QVERIFY(answer.has_value());
        QCOMPARE(answer->translation(), QStringLiteral("你好"));
    }

    // An AI answer takes seconds: while it is outstanding, words keep being answered by the
    // one worker; the AI answer arrives later from the service's side.
    void aiAnswersDoNotHoldTheWorker()
    {
        Rig r;
        auto polish = r.client->request(lookupOf(QStringLiteral("this are a sentence"), u"polish"));
        QTRY_COMPARE(r.sentences->held(), 1);
        QCOMPARE(r.sentences->text(0), QStringLiteral("this are a sentence"));
        const ServiceResult<LookupAnswer> word = QCoro::waitFor(r.client->request(lookupOf(QStringLiteral("hello"))));
        QVERIFY(word.has_value() && word->word);
        QVERIFY(!polish.isReady());
        r.sentences->release(
            0, LookupReply::answered({.translations = QStringList{QStringLiteral("This is a sentence.")}}));
        const ServiceResult<LookupAnswer> polished = QCoro::waitFor(polish);
        QVERIFY(polished.has_value());
        QCOMPARE(polished->translation(), QStringLiteral("This is a sentence."));
    }

    // Failures reach the client typed, with the text users have always read.
    void failuresKeepTheirKind_data()
    {
        QTest::addColumn<bool>("withDictionary");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("providerReply"); // 0: the AI service is not asked
        QTest::addColumn<ServiceError::Kind>("kind");
        QTest::addColumn<QString>("messageStart");
        // clang-format off
        QTest::newRow("dictionary missing") << false << "translation" << "hello" << 0 << ServiceError::Kind::Engine
                                            << QStringLiteral("Error: request: 离线词典不可用：");
        QTest::newRow("refused key") << true << "polish" << "some text" << 1 << ServiceError::Kind::Unauthorized
                                     << QStringLiteral("Error: request: AI 服务拒绝了 API 密钥");
        QTest::newRow("rate limited") << true << "polish" << "some text" << 2 << ServiceError::Kind::RateLimited
                                      << QStringLiteral("Error: request: 请求太频繁");
        QTest::newRow("status only") << true << "polish" << "some text" << 3 << ServiceError::Kind::Timeout
                                     << QStringLiteral("Error: request: AI 服务在 30 秒内没有回答");
        // clang-format on
    }

    void failuresKeepTheirKind()
    {
        QFETCH(bool, withDictionary);
        QFETCH(QString, model);
        QFETCH(QString, text);
        QFETCH(int, providerReply);
        QFETCH(ServiceError::Kind, kind);
        QFETCH(QString, messageStart);
        Rig r(withDictionary);
        auto task = r.client->request(lookupOf(text, model));
        if (providerReply) {
            QTRY_COMPARE(r.sentences->held(), 1);
            const LookupReply replies[] = {
                LookupReply::failure(502, ServiceError::Kind::Unauthorized,
                                     QStringLiteral("AI 服务拒绝了 API 密钥（HTTP 401）")),
                LookupReply::failure(429, ServiceError::Kind::RateLimited, QStringLiteral("请求太频繁"), 12),
                LookupReply::error(504, QStringLiteral("AI 服务在 30 秒内没有回答，请稍后再试")),
            };
            r.sentences->release(0, replies[providerReply - 1]);
        }
        const ServiceResult<LookupAnswer> answer = QCoro::waitFor(task);
        QVERIFY(!answer.has_value());
        QCOMPARE(answer.error().kind, kind);
        QVERIFY2(answer.error().message().startsWith(messageStart), qPrintable(answer.error().message()));
        if (kind == ServiceError::Kind::RateLimited)
            QCOMPARE(answer.error().retryAfterSeconds, 12);
    }

    // Stopping the service while an AI answer is outstanding leaves no caller waiting for ever
    // and no answer arriving at a destroyed service.
    void stopWhileAnAiAnswerIsOutstanding()
    {
        Rig r;
        auto task = r.client->request(lookupOf(QStringLiteral("a long sentence"), u"polish"));
        QTRY_COMPARE(r.sentences->held(), 1);
        r.client.reset();
        r.builtIn.reset();
        r.sentences->release(0, LookupReply::answered({}));
        const ServiceResult<LookupAnswer> answer = QCoro::waitFor(task);
        QVERIFY(answer.has_value()); // the answer came; the service's end did not break it
    }
};

QTEST_GUILESS_MAIN(TestEngineLookupService)
#include "tst_enginelookupservice.moc"
