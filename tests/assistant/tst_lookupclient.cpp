// The lookup client against a scripted host: the URL it builds, the arguments of the host's
// `request`, the log line, parsing and errors, and language detection.
#include "assistant/HttpLookupService.h"
#include "assistant/LookupClient.h"
#include "assistant/SettingStore.h"
#include "support/FakeHostChannel.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QTest>

using namespace wl;
using wl::test::FakeHostChannel;

namespace {

const QString base = QStringLiteral("http://127.0.0.1:8787/api/v1");

LookupRequest lookupOf(const QString &text, QStringView model = u"translation", QStringView kind = u"prefix",
                       bool ai = false)
{
    LookupRequest request = lookupRequestFromNames(model, kind, ai ? u"ai" : u"", u"").value();
    request.text = text;
    return request;
}

QString queryOf(const QString &url)
{
    const qsizetype at = url.indexOf(QStringLiteral("&query="));
    return at < 0 ? QString() : url.mid(at + 7);
}

} // namespace

class TestLookupClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { LookupClient::setDefaultBaseUrl(base); }

    void encodesTheQueryAsOneValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        // clang-format off
        QTest::newRow("ampersand") << "a&kind=x" << "a%26kind%3Dx";
        QTest::newRow("hash") << "C#" << "C%23";
        QTest::newRow("plus") << "1+1" << "1%2B1";
        QTest::newRow("equals") << "a=b" << "a%3Db";
        QTest::newRow("question") << "why?" << "why%3F";
        QTest::newRow("slash") << "and/or" << "and%2For";
        QTest::newRow("space") << "hello world" << "hello%20world";
        QTest::newRow("kept marks") << "A-z_0.9!~*'()" << "A-z_0.9!~*'()";
        QTest::newRow("percent") << "100%" << "100%25";
        QTest::newRow("chinese") << QString::fromUtf8("你好") << "%E4%BD%A0%E5%A5%BD";
        QTest::newRow("emoji") << QString::fromUtf8("\xF0\x9F\x98\x80") << "%F0%9F%98%80";
        QTest::newRow("newline") << "a\nb" << "a%0Ab";
        QTest::newRow("empty") << "" << "";
        // clang-format on
    }

    void encodesTheQueryAsOneValue()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        FakeHostChannel host;
        SettingStore settings(host);
        LookupClient client(host, settings);
        const QString url = client.urlFor(lookupOf(text));
        QCOMPARE(url, base + QStringLiteral("/translation?kind=prefix&engine=&tone=concise&query=") + encoded);
        QVERIFY(url.endsWith(QStringLiteral("&query=") + encoded));
        QCOMPARE(queryOf(url), encoded); // nothing after the value: no parameter added
    }

    void engineAndTone_data()
    {
        QTest::addColumn<bool>("defaultUseAI");
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("ai off keeps empty engine") << false << "" << "concise" << "translation" << "prefix" << "/translation?kind=prefix&engine=&tone=concise&query=x";
        QTest::newRow("ai off keeps caller's ai") << false << "ai" << "friendly" << "polish" << "suggestion" << "/polish?kind=suggestion&engine=ai&tone=friendly&query=x";
        QTest::newRow("ai on forces ai") << true << "" << "professional" << "translation" << "prefix" << "/translation?kind=prefix&engine=ai&tone=professional&query=x";
        QTest::newRow("example kind") << false << "" << "concise" << "translation" << "example" << "/translation?kind=example&engine=&tone=concise&query=x";
    }

    void engineAndTone()
    {
        QFETCH(bool, defaultUseAI);
        QFETCH(QString, engine);
        QFETCH(QString, tone);
        QFETCH(QString, model);
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        FakeHostChannel host;
        SettingStore settings(host);
        settings.setDefaultUseAI(defaultUseAI);
        settings.setToneStyle(tone);
        LookupClient client(host, settings);
        QCOMPARE(client.urlFor(lookupOf(QStringLiteral("x"), model, kind, engine == u"ai")), base + expected);
    }

    // A tone the settings file names that is none of the known ones (edited by hand) cannot
    // add parameters or reach a service: the lookup is refused as the service would refuse it.
    void handEditedToneIsRefusedBeforeSending_data()
    {
        QTest::addColumn<QString>("tone");
        QTest::newRow("parameters in it") << "a&b=c";
        QTest::newRow("unknown word") << "rude";
    }

    void handEditedToneIsRefusedBeforeSending()
    {
        QFETCH(QString, tone);
        FakeHostChannel host;
        SettingStore settings(host);
        settings.setToneStyle(tone);
        LookupClient client(host, settings);
        QCOMPARE(client.urlFor(lookupOf(QStringLiteral("x"))), QString());
        const ServiceResult<LookupAnswer> r = QCoro::waitFor(client.request(lookupOf(QStringLiteral("x"))));
        QVERIFY(!r.has_value());
        QCOMPARE(r.error().kind, ServiceError::Kind::BadRequest);
        QVERIFY2(r.error().message().contains(QStringLiteral("未知的语气")), qPrintable(r.error().message()));
        QCOMPARE(host.invokeNames(), QStringList());
    }

    void serviceAddressFromSettingsOverridesTheDefault()
    {
        FakeHostChannel host;
        SettingStore settings(host);
        LookupClient client(host, settings);
        LookupClient::setDefaultBaseUrl(QStringLiteral("http://127.0.0.1:40000/api/v1"));
        QVERIFY(client.urlFor(lookupOf(QStringLiteral("x"))).startsWith(QStringLiteral("http://127.0.0.1:40000/api/v1/translation?")));
        settings.setServiceURL(QStringLiteral("https://dict.example.org/api/v1/"));
        QVERIFY(client.urlFor(lookupOf(QStringLiteral("x"))).startsWith(QStringLiteral("https://dict.example.org/api/v1/translation?")));
    }

    void sendsExactlyTheRelayArguments_data()
    {
        QTest::addColumn<bool>("proxyEnabled");
        QTest::addColumn<QString>("proxyURL");
        QTest::addColumn<QString>("proxy");
        // clang-format off
        QTest::newRow("proxy off") << false << "http://127.0.0.1:8080" << "";
        QTest::newRow("proxy on") << true << "socks5://127.0.0.1:1080" << "socks5://127.0.0.1:1080";
        QTest::newRow("proxy on without address") << true << "" << "";
        // clang-format on
    }

    void sendsExactlyTheRelayArguments()
    {
        QFETCH(bool, proxyEnabled);
        QFETCH(QString, proxyURL);
        QFETCH(QString, proxy);
        FakeHostChannel host;
        host.script(QStringLiteral("request"), [](const QJsonObject &) -> Result<QJsonValue> {
            return QJsonValue(QStringLiteral("{\"word\":{\"phonetics\":[{\"phonetic\":\"həˈləʊ\"}]}}"));
        });
        SettingStore settings(host);
        settings.setProxyEnabled(proxyEnabled);
        settings.setProxyURL(proxyURL);
        LookupClient client(host, settings);
        const ServiceResult<LookupAnswer> r = QCoro::waitFor(client.request(lookupOf(QStringLiteral("hello"))));
        QVERIFY(r.has_value());
        QVERIFY(r->word.has_value());

        QCOMPARE(host.invokeNames(), QStringList{QStringLiteral("request")});
        const QString url = base + QStringLiteral("/translation?kind=prefix&engine=&tone=concise&query=hello");
        const QJsonObject expected{
            {QStringLiteral("url"), url},
            {QStringLiteral("method"), QStringLiteral("GET")},
            {QStringLiteral("body"), QStringLiteral("")},
            {QStringLiteral("headers"),
             QJsonObject{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}}},
            {QStringLiteral("proxy"), proxy},
        };
        QCOMPARE(host.calls.first().args, expected);
        QCOMPARE(host.logLines, QStringList{QStringLiteral("[API] REQUEST ") + url});
    }

    // The log line never holds an access token, wherever the service URL carries it.
    void logMasksTheToken_data()
    {
        QTest::addColumn<QString>("serviceUrl");
        QTest::addColumn<QString>("loggedBase");
        QTest::addColumn<QString>("secret");
        // clang-format off
        QTest::newRow("token path segment") << "http://10.0.0.5:8437/8f2c9d0e4b7a4f1e9c3d2b1a0f9e8d7c/api/v1"
                                            << "http://10.0.0.5:8437/***/api/v1" << "8f2c9d0e4b7a4f1e9c3d2b1a0f9e8d7c";
        QTest::newRow("token under a prefix") << "https://dict.example.org/wl/s3cr3t-t0ken/api/v1"
                                              << "https://dict.example.org/***/***/api/v1" << "s3cr3t-t0ken";
        QTest::newRow("password in the address") << "http://me:hunter2@10.0.0.5:8437/api/v1"
                                                 << "http://me:***@10.0.0.5:8437/api/v1" << "hunter2";
        QTest::newRow("no token: as it is") << "http://127.0.0.1:8437/api/v1" << "http://127.0.0.1:8437/api/v1"
                                            << QString();
        // clang-format on
    }

    void logMasksTheToken()
    {
        QFETCH(QString, serviceUrl);
        QFETCH(QString, loggedBase);
        QFETCH(QString, secret);
        FakeHostChannel host;
        host.script(QStringLiteral("request"),
                    [](const QJsonObject &) -> Result<QJsonValue> { return QJsonValue(QStringLiteral("{}")); });
        SettingStore settings(host);
        settings.setServiceURL(serviceUrl);
        LookupClient client(host, settings);
        QVERIFY(QCoro::waitFor(client.request(lookupOf(QStringLiteral("my typed words")))).has_value());
        // The request itself still goes to the address as set.
        const QString sent = host.calls.first().args.value(QStringLiteral("url")).toString();
        if (!secret.isEmpty())
            QVERIFY(sent.contains(secret));
        QCOMPARE(host.logLines.size(), 1);
        const QString line = host.logLines.first();
        if (!secret.isEmpty())
            QVERIFY2(!line.contains(secret), qPrintable(line));
        QVERIFY2(line.startsWith(QStringLiteral("[API] REQUEST ") + loggedBase + QStringLiteral("/translation?")),
                 qPrintable(line));
        QVERIFY(line.endsWith(QStringLiteral("&query=my%20typed%20words")));
    }

    void maskedForLogKeepsOnlyTheLookupsOwnQuery()
    {
        QCOMPARE(LookupClient::maskedForLog(QStringLiteral("http://h/api/v1/translation?key=abc&kind=prefix&query=x")),
                 QStringLiteral("http://h/api/v1/translation?key=***&kind=prefix&query=x"));
        QCOMPARE(LookupClient::maskedForLog(QStringLiteral("builtin:/translation?kind=prefix&query=x")),
                 QStringLiteral("builtin:/translation?kind=prefix&query=x"));
    }

    void toneIsReadWhenTheCallIsMade()
    {
        FakeHostChannel host;
        host.holdRequests(true);
        SettingStore settings(host);
        LookupClient client(host, settings);
        auto first = client.request(lookupOf(QStringLiteral("a")));
        settings.setToneStyle(QStringLiteral("friendly"));
        auto second = client.request(lookupOf(QStringLiteral("b")));
        QCOMPARE(host.heldCount(), 2);
        QVERIFY(host.heldUrl(0).contains(QStringLiteral("&tone=concise&")));
        QVERIFY(host.heldUrl(1).contains(QStringLiteral("&tone=friendly&")));
        // Answers may come back in any order; each goes to its own call.
        host.release(1, QJsonValue(QStringLiteral("{\"translations\":[{\"translation\":\"B\"}]}")));
        host.release(0, QJsonValue(QStringLiteral("{\"translations\":[{\"translation\":\"A\"}]}")));
        const ServiceResult<LookupAnswer> b = QCoro::waitFor(second);
        const ServiceResult<LookupAnswer> a = QCoro::waitFor(first);
        QCOMPARE(a->translations->at(0), QStringLiteral("A"));
        QCOMPARE(b->translations->at(0), QStringLiteral("B"));
    }

    void failures_data()
    {
        QTest::addColumn<bool>("rejects");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("errorStart");
        QTest::addColumn<ServiceError::Kind>("kind");
        // clang-format off
        QTest::newRow("relay rejects") << true << "request: connection refused" << "Error: request: connection refused"
                                       << ServiceError::Kind::Transport;
        QTest::newRow("html body") << false << "<html>bad gateway</html>" << "Error: " << ServiceError::Kind::BadBody;
        QTest::newRow("cut-off body") << false << "{\"word\":{" << "Error: " << ServiceError::Kind::BadBody;
        QTest::newRow("empty body") << false << "" << "Error: " << ServiceError::Kind::BadBody;
        // clang-format on
    }

    void failures()
    {
        QFETCH(bool, rejects);
        QFETCH(QString, answer);
        QFETCH(QString, errorStart);
        QFETCH(ServiceError::Kind, kind);
        FakeHostChannel host;
        host.script(QStringLiteral("request"), [&](const QJsonObject &) -> Result<QJsonValue> {
            if (rejects)
                return wl::fail(answer);
            return QJsonValue(answer);
        });
        SettingStore settings(host);
        LookupClient client(host, settings);
        const ServiceResult<LookupAnswer> r = QCoro::waitFor(client.request(lookupOf(QStringLiteral("x"))));
        QVERIFY(!r.has_value());
        QVERIFY2(r.error().message().startsWith(errorStart), qPrintable(r.error().message()));
        QVERIFY(r.error().message().size() > QStringLiteral("Error: ").size()); // the cause is named
        QCOMPARE(r.error().kind, kind);
        QCOMPARE(host.logLines.size(), 1); // logged before sending, failure or not
    }

    // Any field may be missing or of another type: reading never fails.
    void toleratesOddShapes_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("hasWord");
        QTest::addColumn<int>("candidates");
        QTest::addColumn<int>("translations");
        QTest::newRow("empty object") << "{}" << false << 0 << 0;
        QTest::newRow("array") << "[1,2]" << false << 0 << 0;
        QTest::newRow("null") << "null" << false << 0 << 0;
        QTest::newRow("number") << "42" << false << 0 << 0;
        QTest::newRow("wrong types") << "{\"word\":\"hi\",\"candidates\":{\"spell\":1},\"translations\":\"x\"}" << false
                                     << 0 << 0;
        QTest::newRow("normal") << "{\"word\":{},\"candidates\":[{\"spell\":\"hello\"}],\"translations\":[{}]}" << true
                                << 1 << 1;
    }

    void toleratesOddShapes()
    {
        QFETCH(QString, body);
        QFETCH(bool, hasWord);
        QFETCH(int, candidates);
        QFETCH(int, translations);
        const ServiceResult<LookupAnswer> r = HttpLookupService::parse(body.toUtf8());
        QVERIFY2(r.has_value(), r ? "" : qPrintable(r.error().message()));
        QCOMPARE(r->word.has_value(), hasWord);
        QCOMPARE(r->candidates.value_or(QList<AnswerCandidate>()).size(), candidates);
        QCOMPARE(r->translations.value_or(QStringList()).size(), translations);
        QVERIFY(r->examples.value_or(QList<WordExample>()).isEmpty());
    }

    void detect_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("source");
        // clang-format off
        QTest::newRow("latin with one ideograph") << QString::fromUtf8("hello 世 world") << "zh";
        QTest::newRow("first of range") << QString(QChar(0x4E00)) << "zh";
        QTest::newRow("last of the first block") << QString(QChar(0x9FFF)) << "zh";
        QTest::newRow("just past the block") << QString(QChar(0xA000)) << "en";
        QTest::newRow("extension a ideograph") << QString(QChar(0x3400)) << "zh";
        QTest::newRow("accented latin") << QString::fromUtf8("café naïve") << "en";
        QTest::newRow("kana") << QString::fromUtf8("ひらがなカタカナ") << "en";
        QTest::newRow("hangul") << QString::fromUtf8("한국어") << "en";
        QTest::newRow("full-width digits") << QString::fromUtf8("１２３") << "en";
        QTest::newRow("cjk punctuation") << QString::fromUtf8("，。「」") << "en";
        QTest::newRow("extension b ideograph") << QString::fromUtf8("\xF0\xA0\x80\x80") << "zh";
        QTest::newRow("lone surrogate") << QString(QChar(0xD840)) << "en";
        QTest::newRow("empty") << "" << "en";
        // clang-format on
    }

    void detect()
    {
        QFETCH(QString, text);
        QFETCH(QString, source);
        QCOMPARE(LookupClient::detect(text), source);
    }
};

QTEST_GUILESS_MAIN(TestLookupClient)
#include "tst_lookupclient.moc"
