// The whole app on a real X server with an AI provider set in the settings (a loopback one that
// streams): a sentence typed into the launcher at a fast typist's pace (16 characters a second,
// real key presses) costs at most two AI requests, at most one of them read to the end for
// nothing, and the whole sentence's answer is what the page shows.
#include "app/Application.h"
#include "app/WindowShell.h"
#include "assistant/FrontEnd.h"
#include "assistant/GlobalStore.h"
#include "assistant/SettingShortcuts.h"
#include "assistant/TranslateStore.h"
#include "support/FakeChatProvider.h"
#include "support/LocalProxy.h"
#include "support/TempHome.h"
#include "support/X11Checks.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickWindow>
#include <QTest>

#include <memory>

using namespace wl;
using namespace wl::test;

namespace {

// Thirty characters, so at 62 ms a key the typing lasts about 1.9 seconds, long enough for lookups
// of unfinished text to start.
const QString kSentence = QStringLiteral("I has went to school yesterday");

// Takes the last message as the text to work on; last() needs a non-empty array, so a body without
// messages must not get here.
QString userText(const QJsonObject &body)
{
    return body.value("messages").toArray().last().toObject().value("content").toString();
}

QString answerFor(const QString &model, const QString &text)
{
    if (model == u"polish")
        return text == kSentence ? QStringLiteral("I went to school yesterday.") : "(" + text + ")";
    return text == kSentence ? QStringLiteral("我昨天去了学校。") : "（" + text + "）";
}

} // namespace

class TestX11AiTyping : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeChatProvider> m_provider;
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<Application> m_app;

    FrontEnd *main() const { return m_app->frontEnd(QStringLiteral("main")); }
    QQuickWindow *launcher() const { return m_app->shell().window(QStringLiteral("main")); }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        clearProxyEnvironment();
        // Both pages ask the same provider, so the first message tells them apart: it picks the
        // JSON field and the answer, while userText() reads the last message.
        m_provider = std::make_unique<FakeChatProvider>([](const QJsonObject &body) {
            const bool polish = body.value("messages")
                                    .toArray()
                                    .first()
                                    .toObject()
                                    .value("content")
                                    .toString()
                                    .contains("You are an editor");
            return FakeChatProvider::jsonField(polish ? "polished" : "translation",
                                               answerFor(polish ? "polish" : "translation", userText(body)), 5, 100,
                                               40);
        });
        m_home = std::make_unique<TempHome>();
        // Written before the Application is created, and after the provider, whose address goes
        // into it.
        QVERIFY(
            m_home->writeSettings({{"setting.ai.url", m_provider->baseUrl()}, {"setting.ai.model", "typing-model"}}));
        m_app = std::make_unique<Application>();
        QVERIFY(m_app->start());
        // An empty string equals QString() in Qt, so this waits for a non-empty registration; a
        // key pressed earlier would open nothing.
        QTRY_VERIFY_WITH_TIMEOUT(main()->shortcuts()->registered(SettingShortcuts::Launcher) != QString(), 10000);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")}));
        // xdotool types into whatever window has the keyboard, so being visible is not enough.
        QTRY_VERIFY_WITH_TIMEOUT(viewable(launcher()) && focusIn(launcher()), 10000);
    }

    void typedSentenceCostsOneRequest_data()
    {
        QTest::addColumn<QString>("model");
        QTest::newRow("polish page") << "polish";
        QTest::newRow("translation page") << "translation";
    }
    void typedSentenceCostsOneRequest()
    {
        QFETCH(QString, model);
        // Only the translation row depends on the dictionary file; the polish row runs without it.
        if (model == u"translation"
            && !QFile::exists(QStringLiteral(WORDLARK_BINARY_DIR "/share/wordlark/wordlark-dict.sqlite")))
            QSKIP("the dictionary database was not built");
        TranslateStore *t = main()->translate();
        main()->global()->setNav(model);
        t->setModel(model);
        // An empty input first (its own lookups are not this sentence's).
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}));
        QTRY_VERIFY(t->input().isEmpty() && !t->loading());
        // Gives a late request from the emptied input time to arrive before the record is cleared
        // and counting starts.
        QTest::qWait(600);
        m_provider->clear();

        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("62"), kSentence}));
        QTRY_VERIFY_WITH_TIMEOUT(t->input() == kSentence, 10000);
        // Loading can also be over between two keys, so the answer itself is compared too.
        QTRY_VERIFY_WITH_TIMEOUT(!t->loading() && t->translation() == answerFor(model, kSentence), 10000);
        QCOMPARE(t->answerInput(), kSentence);
        // Lets the requests seen so far end, so that their finished flags are settled before they
        // are counted.
        QVERIFY(m_provider->waitForDone(m_provider->count(), 5000));

        const QList<FakeChatProvider::Seen> seen = m_provider->requests();
        QStringList asked;
        int readForNothing = 0;
        for (qsizetype i = 0; i < seen.size(); ++i) {
            asked << seen.at(i).userText;
            if (i + 1 < seen.size() && seen.at(i).finished)
                ++readForNothing;
        }
        qInfo().noquote() << model << "requests:" << seen.size() << "read to the end for nothing:" << readForNothing
                          << "asked:" << asked.join(" | ");
        // The check for an empty list also guards the last() below.
        QVERIFY2(!seen.isEmpty() && seen.size() <= 2, qPrintable(asked.join(" | ")));
        QCOMPARE(seen.last().userText, kSentence);
        QVERIFY(readForNothing <= 1);
    }

    void cleanupTestCase()
    {
        // The application goes first, while its home directory and the provider it talks to still
        // exist.
        m_app.reset();
        m_home.reset();
        m_provider.reset();
    }
};

QTEST_MAIN(TestX11AiTyping)
#include "tst_x11_ai_typing.moc"
