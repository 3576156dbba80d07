// The launcher's translation page and the pick window on the app's real lookup path (the
// built-in dictionary in process, its AI service asking a loopback provider that streams):
// the first words show while the rest comes, a typed sentence costs one AI request, an answer
// to an older text never replaces the current text's, and Enter in the pick window while the
// answer streams waits for the whole answer instead of typing half of it.
#include "ai/AiSentenceService.h"
#include "assistant/EngineLookupService.h"
#include "engine/LookupEngine.h"
#include "support/DictionaryFixture.h"
#include "support/FakeChatProvider.h"
#include "support/InProcessPickWindow.h"
#include "support/LocalProxy.h"
#include "support/PickBodyName.h"
#include "support/QuickItems.h"
#include "views/PageHarness.h"
#include "views/pick/PickController.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QSignalSpy>

#include <mutex>

using namespace wl;
using namespace wl::test;

namespace {

const QString kSentence = QStringLiteral("I has went to school yesterday"); // 30 characters: long text
const QString kPolished = QStringLiteral("I went to school yesterday.");

QString userText(const QJsonObject &body)
{
    return body.value("messages").toArray().last().toObject().value("content").toString();
}

bool isPolish(const QJsonObject &body)
{
    return body.value("messages")
        .toArray()
        .first()
        .toObject()
        .value("content")
        .toString()
        .contains("You are an editor");
}

// The pick window as the app builds it, its front end on the real lookup path.
struct PickWindow : InProcessPickWindow {
    using InProcessPickWindow::InProcessPickWindow;
    QStringList pasted() const
    {
        QStringList out;
        for (const auto &call : host.calls)
            if (call.name == QLatin1String("paste"))
                out << call.args.value(QStringLiteral("text")).toString();
        return out;
    }
};

} // namespace

class TestAiStreamingViews : public QObject
{
    Q_OBJECT

    DictionaryFixture m_fixture;
    QString m_db;

    // A fresh AI path (its own answer cache) over `provider`.
    struct Path {
        std::shared_ptr<AiSentenceService> ai;
        std::unique_ptr<EngineLookupService> service;
    };
    Path pathTo(const FakeChatProvider &provider)
    {
        AiSettings s;
        s.baseUrl = provider.baseUrl();
        s.modelName = QStringLiteral("stream-model");
        Path p;
        p.ai = std::make_shared<AiSentenceService>(s);
        p.service = std::make_unique<EngineLookupService>(std::make_shared<const LookupEngine>(m_db, p.ai));
        return p;
    }
    static void shot(QQuickWindow *window, const QString &name)
    {
        const QString dir = QStringLiteral(WORDLARK_BINARY_DIR "/screenshots");
        QDir().mkpath(dir);
        window->grabWindow().save(dir + "/" + name + ".png");
    }

private Q_SLOTS:
    void initTestCase()
    {
        clearProxyEnvironment();
        m_fixture.add(DictionaryFixture::English{"i", 900, "aɪ", {{"pron.", {"我"}, false}}, {}});
        m_fixture.add(DictionaryFixture::English{"school", 800, "skuːl", {{"n.", {"学校"}, false}}, {}});
        m_fixture.add(DictionaryFixture::English{
            "present", 700, "ˈpreznt", {{"n.", {"礼物", "现在"}, false}, {"adj.", {"出席的"}, false}}, {}});
        m_db = m_fixture.write();
    }

    // Typing a sentence at a fast typist's pace on the polish page: one AI request (sent once
    // the typing rests), nothing read to the end for nothing, and the whole text's polish
    // on screen.
    void typedSentenceCostsOneRequest()
    {
        FakeChatProvider provider([](const QJsonObject &body) {
            return FakeChatProvider::jsonField(
                "polished", userText(body) == kSentence ? kPolished : "older: " + userText(body), 6, 50, 20);
        });
        Path path = pathTo(provider);
        PageHarness h(path.service.get());
        h.translate().setModel(QStringLiteral("polish"));
        QVERIFY(h.load(QStringLiteral("polish")));
        for (const QChar c : kSentence) {
            h.type(QString(c));
            QTest::qWait(62); // 16 characters a second
        }
        QTRY_VERIFY_WITH_TIMEOUT(!h.translate().loading() && h.translate().translation() == kPolished, 10000);
        QCOMPARE(h.translate().answerInput(), kSentence);
        QVERIFY(provider.waitForDone(provider.count()));
        const QList<FakeChatProvider::Seen> seen = provider.requests();
        QVERIFY2(seen.size() <= 2, qPrintable(QString::number(seen.size())));
        QCOMPARE(seen.last().userText, kSentence);
        int readForNothing = 0;
        for (qsizetype i = 0; i + 1 < seen.size(); ++i)
            readForNothing += seen.at(i).finished ? 1 : 0;
        QVERIFY(readForNothing <= 1);
        QTRY_VERIFY(showing(h.page, kPolished));
    }

    // The answer cache holds the final text's answer; an older text's request is still on
    // its way when the final text is typed. The final text's answer is what stays on screen.
    void cachedAnswerIsNotReplacedByALateOlderOne()
    {
        const QString older = kSentence.chopped(1); // "…yesterda": 29 characters, not long
        FakeChatProvider provider([older](const QJsonObject &body) {
            if (userText(body) == older)
                return FakeChatProvider::jsonField("polished", "I went to school yesterda.", 4, 1200, 10);
            return FakeChatProvider::jsonField("polished", kPolished, 4, 0, 10);
        });
        Path path = pathTo(provider);
        PageHarness h(path.service.get());
        h.translate().setModel(QStringLiteral("polish"));
        QVERIFY(h.load(QStringLiteral("polish")));
        // The final text once, so its polish is in the cache.
        h.type(kSentence);
        h.key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!h.translate().loading() && h.translate().translation() == kPolished, 10000);
        const int before = provider.count();
        // Back one letter: the older text's request goes out once typing rests, and is slow.
        h.key(Qt::Key_Backspace);
        QVERIFY(provider.waitForRequests(before + 1));
        QCOMPARE(provider.requests().last().userText, older);
        // The letter again: the final text, answered from the cache.
        h.type(QStringLiteral("y"));
        QTRY_VERIFY_WITH_TIMEOUT(!h.translate().loading(), 5000);
        QCOMPARE(h.translate().translation(), kPolished);
        // The older request ends (given up, or answered late): nothing changes on screen.
        QVERIFY(provider.waitForDone(before + 1, 5000));
        QTest::qWait(200);
        QCOMPARE(h.translate().input(), kSentence);
        QCOMPARE(h.translate().translation(), kPolished);
        QCOMPARE(h.translate().answerInput(), kSentence);
        QVERIFY(showing(h.page, kPolished));
        QVERIFY(!showing(h.page, QStringLiteral("I went to school yesterda.")));
    }

    // The first words are on screen while the provider is still writing; a polish is shown
    // plain while it streams and with its changes marked once it is whole.
    void firstWordsShowWhileTheAnswerStreams_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("answer");
        // clang-format off
        QTest::newRow("translation") << "translation" << "我昨天去学校了，路上下着小雨。";
        QTest::newRow("polish") << "polish" << "I went to school yesterday, and it was raining.";
        // clang-format on
    }
    void firstWordsShowWhileTheAnswerStreams()
    {
        QFETCH(QString, model);
        QFETCH(QString, answer);
        const QString field = model == u"polish" ? QStringLiteral("polished") : QStringLiteral("translation");
        FakeChatProvider provider(
            [field, answer](const QJsonObject &) { return FakeChatProvider::jsonField(field, answer, 4, 0, 250); });
        Path path = pathTo(provider);
        PageHarness h(path.service.get());
        h.translate().setModel(model);
        QVERIFY(h.load(model));
        QGuiApplication::clipboard()->setText(QStringLiteral("I has went to school yesterday and it rain."));
        h.key(Qt::Key_V, Qt::ControlModifier);
        QQuickItem *streamed = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((streamed = h.find("streamedText")) && streamed->isVisible()
                                     && !streamed->property("plainText").toString().isEmpty(),
                                 5000);
        const QString partial = streamed->property("plainText").toString();
        QVERIFY2(answer.startsWith(partial) && partial.size() < answer.size(), qPrintable(partial));
        QVERIFY(h.translate().loading());
        QCOMPARE(streamed->property("marked").toInt(), 0); // plain while it streams
        shot(h.window.get(), "ai-streaming-" + model);
        QTRY_VERIFY_WITH_TIMEOUT(!h.translate().loading(), 10000);
        QVERIFY(!streamed->isVisible());
        QVERIFY(showing(h.page, answer));
        if (model == u"polish") {
            QQuickItem *text = h.itemWith("chipShown", false);
            QVERIFY(text);
            QVERIFY(text->property("marked").toInt() > 0);
        }
        QVERIFY(h.translate().answerFromAI());
    }

    // The translation's label says "AI 翻译" only when the AI wrote it: the dictionary's own
    // answer to a word feature (no AI set up, or the AI's answer never came) says "翻译".
    void labelSaysAIOnlyForTheAIsText_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("aiSetUp");
        QTest::newRow("examples, no AI") << "example" << false;
        QTest::newRow("antonyms, no AI") << "antonym" << false;
        QTest::newRow("a sentence by the AI") << "prefix" << true;
    }
    void labelSaysAIOnlyForTheAIsText()
    {
        QFETCH(QString, kind);
        QFETCH(bool, aiSetUp);
        FakeChatProvider provider(
            [](const QJsonObject &) { return FakeChatProvider::jsonField("translation", "现在是礼物。", 50, 0, 0); });
        Path path = pathTo(provider);
        EngineLookupService dictionaryOnly(std::make_shared<const LookupEngine>(m_db));
        PageHarness h(aiSetUp ? path.service.get() : &dictionaryOnly);
        QVERIFY(h.load());
        const QString text = aiSetUp ? QStringLiteral("the present is a gift") : QStringLiteral("present");
        h.type(text);
        QVERIFY(h.settled());
        h.translate().setKind(kind);
        h.translate().query(text);
        QTRY_VERIFY_WITH_TIMEOUT(!h.translate().loading() && !h.translate().translations().isEmpty(), 5000);
        QCOMPARE(h.translate().answerFromAI(), aiSetUp);
        QTRY_VERIFY(showing(h.page, aiSetUp ? QStringLiteral("AI 翻译") : QStringLiteral("翻译")));
        QVERIFY(!showing(h.page, aiSetUp ? QStringLiteral("翻译") : QStringLiteral("AI 翻译")));
    }

    // A mode switch while the answer streams gives the older request up (the provider sees
    // the connection closed) and shows no failure for it: the new mode's answer comes.
    void modeSwitchGivesTheStreamingRequestUp()
    {
        FakeChatProvider provider([](const QJsonObject &body) {
            return isPolish(body)
                ? FakeChatProvider::jsonField("polished", kPolished, 4, 0, 20)
                : FakeChatProvider::jsonField("translation", "我昨天去了学校，然后回家了。", 2, 0, 300);
        });
        Path path = pathTo(provider);
        PickWindow w(path.service.get());
        QVERIFY(w.window && w.controller());
        const QString selected = kSentence;
        w.host.script(QStringLiteral("copy"), [selected](const QJsonObject &) { return Result<QJsonValue>(selected); });
        w.host.emitEvent(QStringLiteral("global_pick_show"), QJsonObject{{"action", "translation"}});
        QTRY_VERIFY_WITH_TIMEOUT(!w.fe.pick()->streamText().isEmpty(), 5000);
        QStringList bodies;
        QObject::connect(w.controller(), &PickController::bodyUpdated, w.controller(),
                         [&] { bodies << bodyName(w.controller()->body()); });
        w.controller()->switchMode(QStringLiteral("polish"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.fe.pick()->loading() && bodyName(w.controller()->body()) == QLatin1String("result"),
                                 5000);
        QCOMPARE(w.resultText(), kPolished);
        QVERIFY2(!bodies.contains(QStringLiteral("failure")), qPrintable(bodies.join(' ')));
        QVERIFY(provider.waitForDone(2, 3000));
        QVERIFY(provider.requests().first().wentAway);
        QVERIFY(provider.requests().at(1).finished);
    }

    // Enter in the pick window while the answer streams: the whole answer is typed once it
    // is in, never the half on screen; a result the user edited is typed as it stands.
    void enterWhileStreamingWaitsForTheWholeAnswer_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::newRow("not edited: waits") << false;
        QTest::newRow("edited: typed as it stands") << true;
    }
    void enterWhileStreamingWaitsForTheWholeAnswer()
    {
        QFETCH(bool, edited);
        const QString answer = QStringLiteral("我昨天去了学校，路上下着小雨，到的时候已经迟到了。");
        FakeChatProvider provider(
            [answer](const QJsonObject &) { return FakeChatProvider::jsonField("translation", answer, 3, 0, 200); });
        Path path = pathTo(provider);
        PickWindow w(path.service.get());
        QVERIFY(w.window);
        QVERIFY(w.controller());
        QSignalSpy resized(w.controller(), &PickController::resizeRequested);
        w.host.emitEvent(
            QStringLiteral("global_pick_show"),
            QJsonObject{{"action", "copy"}, {"text", "I went to school yesterday, it rained and I was late."}});
        QTRY_VERIFY_WITH_TIMEOUT(bodyName(w.controller()->body()) == QLatin1String("result") && w.fe.pick()->loading()
                                     && !w.resultText().isEmpty(),
                                 5000);
        QVERIFY(answer.startsWith(w.resultText()));
        QVERIFY(w.resultText().size() < answer.size());
        QQuickItem *panel = findItem<QQuickItem>(w.window->contentItem(), QLatin1String("pickPanel"));
        QVERIFY(panel);
        QTRY_COMPARE(panel->opacity(), 1.0);
        shot(w.window, "pick-streaming");
        QQuickItem *area = findItem<QQuickItem>(w.window->contentItem(), QLatin1String("pickResultArea"));
        QVERIFY(area);
        area->forceActiveFocus();
        QString typedNow;
        if (edited) {
            QTest::keyClick(w.window, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(w.window, Qt::Key_X);
            typedNow = w.resultText();
            QVERIFY(typedNow.endsWith(u'x'));
            // The next words of the answer leave the edit alone.
            QTest::qWait(450);
            QCOMPARE(w.resultText(), typedNow);
        }
        QTest::keyClick(w.window, Qt::Key_Return);
        if (edited) {
            QTRY_COMPARE(w.pasted(), QStringList{typedNow});
            return;
        }
        QTest::qWait(300);
        QVERIFY(w.fe.pick()->loading()); // still streaming
        QVERIFY(w.pasted().isEmpty());   // and nothing typed yet
        QTRY_VERIFY_WITH_TIMEOUT(!w.pasted().isEmpty(), 10000);
        QCOMPARE(w.pasted(), QStringList{answer});
    }
};

QTEST_MAIN(TestAiStreamingViews)
#include "tst_ai_streaming_views.moc"
