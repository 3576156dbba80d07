// The launcher's translation page with the app's real lookup path (the built-in dictionary in
// process, its sentence service asking a loopback fake provider): a sentence pasted is
// translated by the provider, and on the polish page the provider's rewrite has its changes
// marked.
#include "ai/AiSentenceService.h"
#include "assistant/EngineLookupService.h"
#include "engine/LookupEngine.h"
#include "support/DictionaryFixture.h"
#include "support/LocalProxy.h"
#include "support/LoopbackHttpServer.h"
#include "support/QuickItems.h"
#include "views/PageHarness.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>

using namespace wl;
using namespace wl::test;

namespace {

// The provider: a translation or a polished text, by the task its instructions name.
CannedReply provider(const SeenRequest &request)
{
    const QJsonArray messages = QJsonDocument::fromJson(request.body).object().value("messages").toArray();
    // The first message holds the instructions, and the user's text is never read, so the reply
    // depends on the task alone. A body without messages yields an empty string here and gets the
    // translation.
    const QString task = messages.at(0).toObject().value("content").toString();
    // The translation comes inside a Markdown code fence, the polish as bare JSON; the translation
    // test looks for the inner sentence alone on the page, so the fence has to be stripped on the
    // way.
    const QString content = task.contains("polish") ? R"({"polished":"I have an apple."})"
                                                    : "```json\n{\"translation\":\"我有一个苹果。\"}\n```";
    const QJsonObject message{{"role", "assistant"}, {"content", content}};
    const QJsonObject body{{"choices", QJsonArray{QJsonObject{{"message", message}}}}};
    return {200, {{"Content-Type", "application/json"}}, QJsonDocument(body).toJson(QJsonDocument::Compact)};
}

} // namespace

// Both tests share one provider, dictionary and lookup service, built once in initTestCase; each
// test makes its own PageHarness over that service, which must outlive it.
class TestAiPage : public QObject
{
    Q_OBJECT

    DictionaryFixture m_fixture;
    QString m_db;
    std::unique_ptr<LoopbackHttpServer> m_provider;
    std::shared_ptr<AiSentenceService> m_ai;
    std::unique_ptr<EngineLookupService> m_service;

    void screenshot(PageHarness &h, const QString &name)
    {
        const QString dir = QStringLiteral(WORDLARK_BINARY_DIR "/screenshots");
        QDir().mkpath(dir);
        // The grab shows the window as it is at that moment, so changes still under way get time
        // to finish.
        QTest::qWait(350);
        QVERIFY(h.window->grabWindow().save(dir + "/" + name + ".png"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Comes before any request: a proxy set in the environment could take those meant for the
        // loopback server.
        clearProxyEnvironment();
        m_fixture.add(DictionaryFixture::English{"apple", 900, "ˈæpl", {{"n.", {"苹果"}, false}}, {}});
        m_db = m_fixture.write();
        m_provider = std::make_unique<LoopbackHttpServer>(&provider);
        AiSettings s;
        s.baseUrl = m_provider->url("/v1");
        s.modelName = "page-model";
        m_ai = std::make_shared<AiSentenceService>(s);
        m_service = std::make_unique<EngineLookupService>(std::make_shared<const LookupEngine>(m_db, m_ai));
    }

    void sentenceIsTranslatedByTheProvider()
    {
        PageHarness h(m_service.get());
        QVERIFY(h.load());
        QGuiApplication::clipboard()->setText(QStringLiteral("I has a apple"));
        h.key(Qt::Key_V, Qt::ControlModifier);
        // Long text is looked up on Enter here, while the polish test below pastes and presses
        // nothing more.
        h.key(Qt::Key_Return);
        QVERIFY(h.settled());
        QTRY_VERIFY(showing(h.page, QStringLiteral("我有一个苹果。")));
        QVERIFY(h.translate().longText());
        // Shows that the provider was really asked.
        QVERIFY(!m_provider->requests().isEmpty());
        screenshot(h, "ai-translation");
    }

    void polishShowsTheChangesMarked()
    {
        PageHarness h(m_service.get());
        // The store's model and the page's nav are separate settings, so both are set to polish
        // before the page is created.
        h.translate().setModel(QStringLiteral("polish"));
        QVERIFY(h.load(QStringLiteral("polish")));
        QGuiApplication::clipboard()->setText(QStringLiteral("I has a apple."));
        h.key(Qt::Key_V, Qt::ControlModifier);
        QVERIFY(h.settled());
        QQuickItem *text = h.itemWith("chipShown", false);
        QVERIFY(text);
        // Retries until the whole rewrite is in, because the count of marks below is checked only
        // once.
        QTRY_COMPARE(text->property("plainText").toString(), QStringLiteral("I have an apple."));
        QVERIFY(text->property("marked").toInt() >= 2); // "have" and "an"
        screenshot(h, "ai-polish");
    }

    void cleanupTestCase()
    {
        // The engine inside the service shares ownership of m_ai, so the service goes first.
        m_service.reset();
        m_ai.reset();
    }
};

QTEST_MAIN(TestAiPage)
#include "tst_ai_page.moc"
