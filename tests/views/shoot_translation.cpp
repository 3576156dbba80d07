// Pictures of the launcher's translation page as users see it, for people to look at: the
// real app on the X server it is started on (run it through tests/support/with-x11.sh, or
// build the target `translation_screenshots`), opened with its shortcut and driven with real
// key presses (a word, a typing slip, the expanded list, long text, a sentence, a translation
// taller than its section, a failed lookup after a good one, a polish in each tone); words
// are answered by the built-in dictionary, sentences and polish by a
// loopback AI provider. Each scene is saved as the launcher window's part of the screen,
// <build>/screenshots/shot-<style>-<scene>.png.
//   shoot_translation normal|sketch
// Not a test: it checks only that each scene came up, and exits 1 when one did not.
#include "app/Application.h"
#include "app/WindowShell.h"
#include "assistant/FrontEnd.h"
#include "assistant/SettingShortcuts.h"
#include "support/LocalProxy.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempHome.h"
#include "support/X11Checks.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <cstdio>

using namespace wl;
using namespace wl::test;

namespace {

const QString kRefused = QStringLiteral("This sentence is one the service refuses to answer.");
const QString kLongStory =
    QStringLiteral("Tell me a long story about the sea, the wind and the old lighthouse keeper.");
const QString kSlow =
    QStringLiteral("This sentence takes the service a few seconds to translate, so the page shows it loading.");
const QString kPolishInput = QStringLiteral("i has went to the store yesterday and buyed some apple");

// The provider's rewrite of kPolishInput in each tone.
QString polishedIn(const QString &tone)
{
    if (tone == QLatin1String("friendly"))
        return QStringLiteral("Yesterday I popped over to the store and picked up some apples!");
    if (tone == QLatin1String("professional"))
        return QStringLiteral("Yesterday, I went to the store and purchased several apples.");
    return QStringLiteral("I went to the store yesterday and bought some apples.");
}

// The AI provider: a translation, or a polished text in the tone its instructions name; a
// server error for kRefused.
CannedReply provider(const SeenRequest &request)
{
    const QJsonArray messages = QJsonDocument::fromJson(request.body).object().value("messages").toArray();
    const QString task = messages.at(0).toObject().value("content").toString();
    const QString text = messages.at(1).toObject().value("content").toString();
    if (text.contains(kRefused))
        return {500, {{"Content-Type", "text/plain"}}, "overloaded"};
    QJsonObject answer;
    if (task.contains(QLatin1String("You are an editor"))) {
        QString tone = QStringLiteral("concise");
        for (const char *t : {"friendly", "professional"})
            if (task.contains(QStringLiteral("Tone: ") + QLatin1String(t)))
                tone = QLatin1String(t);
        answer = {{"polished", polishedIn(tone)}};
    } else if (text.contains(kLongStory)) {
        QString story;
        for (int i = 1; i <= 12; ++i)
            story +=
                QStringLiteral("第%1段：海风吹过灯塔，老守塔人点亮了灯，望着远处归来的渔船，想起了年轻时出海的日子。\n")
                    .arg(i);
        answer = {{"translation", story.trimmed()}};
    } else {
        answer = {
            {"translation", QStringLiteral("今天天气很好，我们出去散散步吧。下午如果下雨，就在咖啡馆里坐一会儿。")}};
    }
    const int delayMs = text.contains(kSlow) ? 4000 : 0;
    const QJsonObject message{{"role", "assistant"},
                              {"content", QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact))}};
    const QJsonObject body{{"choices", QJsonArray{QJsonObject{{"message", message}}}}};
    CannedReply reply{200, {{"Content-Type", "application/json"}}, QJsonDocument(body).toJson(QJsonDocument::Compact)};
    reply.delayMs = delayMs;
    return reply;
}

bool waitFor(const char *what, const std::function<bool()> &done, int ms = 15000)
{
    if (QTest::qWaitFor(done, ms))
        return true;
    std::fprintf(stderr, "shoot_translation: %s did not happen\n", what);
    return false;
}

bool keys(const QString &combo)
{
    return xdotool({QStringLiteral("key"), combo});
}

bool type(const QString &text)
{
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text});
}

class Shooter
{
public:
    Shooter(const QString &style)
        : m_style(style)
    {
    }

    bool run()
    {
        clearProxyEnvironment();
        LoopbackHttpServer ai(&provider);
        TempHome home;
        if (!writeSettings(home, ai.url(QStringLiteral("/v1"))))
            return false;
        Application app;
        if (!app.start())
            return false;
        m_main = app.frontEnd(QStringLiteral("main"));
        m_window = app.shell().window(QStringLiteral("main"));
        if (!waitFor("the launcher shortcut",
                     [&] { return m_main->shortcuts()->registered(SettingShortcuts::Launcher) != QString(); }))
            return false;
        if (!keys(QStringLiteral("ctrl+alt+space"))
            || !waitFor("the launcher", [&] { return viewable(m_window) && focusIn(m_window); }))
            return false;
        TranslateStore *t = m_main->translate();

        // A word, with its explanation, forms and examples.
        if (!enter(QStringLiteral("hello"), false)
            || !waitFor("the word's explanation", [&] { return t->explanations()->count() > 0; }) || !shot("word"))
            return false;
        // A typing slip, marked against the word the list offers.
        if (!enter(QStringLiteral("hwllo"), false)
            || !waitFor("the candidates", [&] { return t->candidateModel()->count() > 0; }) || !shot("typo"))
            return false;
        // The list expanded by Tab, the first entry selected.
        if (!enter(QStringLiteral("hel"), false)
            || !waitFor("the candidates", [&] { return t->candidateModel()->count() > 2; }) || !keys("Tab")
            || !waitFor("the selection", [&] { return t->selected() == 0; }) || !shot("expanded"))
            return false;
        // Long text, before Enter: nothing is looked up yet.
        const QString sentence = QStringLiteral("The weather is lovely today, let us go for a walk. If it rains in the "
                                                "afternoon, we can sit in a cafe for a while.");
        if (!enter(sentence, false) || !waitFor("long-text mode", [&] { return t->miniInput(); }) || !shot("long-text"))
            return false;
        // The sentence's translation.
        if (!keys("Return") || !waitFor("the translation", [&] { return !t->loading() && !t->translation().isEmpty(); })
            || !shot("sentence"))
            return false;
        // A slow answer: the page while it loads (the mark turning, the stripes running).
        if (!keys(QStringLiteral("ctrl+a")) || !type(kSlow)
            || !waitFor("the slow text", [&] { return t->input() == kSlow; }) || !keys("Return")
            || !waitFor("the slow lookup", [&] { return t->loading(); }) || !shot("loading")
            || !waitFor("the slow answer", [&] { return !t->loading(); }))
            return false;
        // A translation taller than its section: it scrolls inside it.
        if (!enter(kLongStory, true)
            || !waitFor("the long translation", [&] { return t->translation().contains("第12段"); })
            || !shot("long-translation"))
            return false;
        // A lookup that fails after a good one: the last answer stays, faded, under its note.
        if (!enter(QStringLiteral("hello"), false) || !waitFor("the word", [&] { return t->isWord(); })
            || !enter(kRefused, true)
            || !waitFor("the failure", [&] { return t->answerStale() && !m_main->global()->error().isEmpty(); })
            || !shot("stale"))
            return false;
        // The polish page, in each tone.
        if (!keys(QStringLiteral("ctrl+2")) || !waitFor("the polish page", [&] { return t->model() == "polish"; }))
            return false;
        for (const QString &tone :
             {QStringLiteral("concise"), QStringLiteral("friendly"), QStringLiteral("professional")}) {
            m_main->setting()->switchToneStyle(tone);
            if (!waitFor("the tone", [&] { return m_main->setting()->toneStyle() == tone; })
                || !enter(kPolishInput, true)
                || !waitFor("the polish", [&] { return !t->loading() && t->translation() == polishedIn(tone); })
                || !shot("polish-" + tone))
                return false;
        }
        return true;
    }

private:
    bool writeSettings(const TempHome &home, const QString &aiUrl)
    {
        return home.writeSettings({{"setting.sketch_style", m_style == QLatin1String("sketch")},
                                   {"setting.ai.url", aiUrl},
                                   {"setting.ai.model", "shot-model"}});
    }

    // Replaces the input's text by `text` with real key presses; with `submit`, Enter.
    bool enter(const QString &text, bool submit)
    {
        TranslateStore *t = m_main->translate();
        if (!keys(QStringLiteral("ctrl+a")) || !type(text))
            return false;
        if (!waitFor("the typed text", [&] { return t->input() == text; }))
            return false;
        if (submit && !keys(QStringLiteral("Return")))
            return false;
        return waitFor("the lookup", [&] { return !t->loading(); });
    }

    // The launcher window's area of the screen, once the window has followed the content
    // and the fades are over.
    bool shot(const QString &scene)
    {
        // The pointer off the window (it would be drawn where it stands).
        xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
        QTest::qWait(600);
        const QRect g = m_window->geometry();
        const QString dir = QStringLiteral(WORDLARK_BINARY_DIR "/screenshots");
        QDir().mkpath(dir);
        const QString file = dir + QStringLiteral("/shot-%1-%2.png").arg(m_style, scene);
        QProcess import;
        import.start(QStringLiteral("import"),
                     {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                      QStringLiteral("%1x%2+%3+%4").arg(g.width()).arg(g.height()).arg(g.x()).arg(g.y()),
                      QStringLiteral("+repage"), file});
        if (!import.waitForFinished(20000) || import.exitCode() != 0) {
            std::fprintf(stderr, "shoot_translation: import failed for %s\n", qPrintable(scene));
            return false;
        }
        std::printf("%s\n", qPrintable(file));
        return true;
    }

    QString m_style;
    FrontEnd *m_main = nullptr;
    QQuickWindow *m_window = nullptr;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication qapp(argc, argv); // widgets: the tray menu, as in the app
    const QStringList args = qapp.arguments();
    const QString style = args.value(1, QStringLiteral("normal"));
    if (style != QLatin1String("normal") && style != QLatin1String("sketch")) {
        std::fprintf(stderr, "usage: shoot_translation normal|sketch\n");
        return 2;
    }
    return Shooter(style).run() ? 0 : 1;
}
