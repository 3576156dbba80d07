// `wordlark-cli lookup` as a user runs it: a child process with a temporary HOME whose
// settings point the lookup service at a loopback HTTP server.
#include "support/LoopbackHttpServer.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace wl::test;

namespace {

// Drives the built program's lookup command from outside and checks exit code, output, error text
// and the HTTP request it sends. A typical test creates a TempHome, starts a LoopbackHttpServer
// with a canned reply, writes its address with writeSettings() and then calls runCli(), which
// gathers the result in a Run. That order matters: the child inherits the temporary home and reads
// the settings when it runs. Tests that write no settings exercise the built-in dictionary or the
// usage errors instead.
struct Run {
    // Stays -1 if the child did not start or finish in time; runCli() sets -2 if it crashed.
    // Neither can be mistaken for the codes 0, 1 and 2 the tests expect.
    int exitCode = -1;
    QString out;
    QString err;
};

Run runCli(const QStringList &args)
{
    QProcess p;
    p.setProgram(QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark-cli"));
    p.setArguments(QStringList{QStringLiteral("lookup")} + args);
    // The environment is copied at this point, so the caller's TempHome must already exist. The
    // proxy variables are removed because one set on the developer's machine could divert requests
    // meant for the loopback server.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("http_proxy"));
    env.remove(QStringLiteral("HTTP_PROXY"));
    env.remove(QStringLiteral("all_proxy"));
    env.remove(QStringLiteral("ALL_PROXY"));
    p.setProcessEnvironment(env); // HOME and XDG_CONFIG_HOME: the test's temporary ones
    p.start();
    Run r;
    // This blocks the calling thread without running its event loop, so the loopback server has to
    // answer from another thread meanwhile. On a timeout the QProcess destructor kills the child.
    if (!p.waitForFinished(30000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Stores the JSON exactly as given, replacing earlier settings. The file is closed when the
// function returns, so the child started afterwards reads it complete.
void writeSettings(const TempHome &home, const QByteArray &json)
{
    const QString dir = home.configDir() + QStringLiteral("/com.vintral.translator");
    QDir().mkpath(dir);
    QFile f(dir + QStringLiteral("/.settings"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(json);
}

// One reply shared by the JSON and the readable test, with an entry for each section of the
// readable form. The unknown member and its uneven spacing would be lost or altered if the program
// parsed and rewrote the answer, so they reveal whether --json passes it through.
const QByteArray answer =
    "{\"word\":{\"word\":\"hello\",\"phonetics\":[{\"phonetic\":\"h\xC9\x99\xCB\x88l\xC9\x99\xCA\x8A\"}],"
    "\"explains\":[{\"part_of_speech\":\"int.\",\"definitions\":[\"\xE5\x96\x82\",\"\xE4\xBD\xA0\xE5\xA5\xBD\"]}]},"
    "\"translations\":[{\"translation\":\"\xE4\xBD\xA0\xE5\xA5\xBD\"}],"
    "\"candidates\":[{\"spell\":\"help\",\"explains\":[{\"definitions\":[\"\xE5\xB8\xAE\xE5\x8A\xA9\"]}]}],"
    "\"examples\":[{\"source\":\"Hello, "
    "world.\",\"translation\":\"\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xB8\x96\xE7\x95\x8C\xE3\x80\x82\"}],"
    "\"zz_unknown\":  [1, 2]}";

} // namespace

class TestLookupCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Also pins the request made when neither options nor settings say otherwise: translation as
    // the path, kind prefix, an empty engine and the concise tone. The output is the reply's own
    // bytes plus one newline.
    void jsonPrintsWhatTheServerAnswered()
    {
        TempHome home;
        LoopbackHttpServer server([](const SeenRequest &) {
            return CannedReply{200, {{"Content-Type", "application/json"}}, answer};
        });
        writeSettings(home, "{\"setting.service.url\":\"" + server.url(QStringLiteral("/api/v1")).toUtf8() + "\"}");
        const Run r = runCli({QStringLiteral("hello"), QStringLiteral("--json")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.toUtf8(), answer + "\n");
        QCOMPARE(r.err, QString());
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().target,
                 QByteArray("/api/v1/translation?kind=prefix&engine=&tone=concise&query=hello"));
        QCOMPARE(server.requests().first().header("Content-Type"), QByteArray("application/json"));
    }

    // Compares the whole list of lines, so an extra line, such as one for the unknown member,
    // would fail. Several definitions of one part of speech are joined with "; ".
    void readableAnswer()
    {
        TempHome home;
        LoopbackHttpServer server([](const SeenRequest &) { return CannedReply{200, {}, answer}; });
        writeSettings(home, "{\"setting.service.url\":\"" + server.url(QStringLiteral("/api/v1")).toUtf8() + "\"}");
        const Run r = runCli({QStringLiteral("hello")});
        QCOMPARE(r.exitCode, 0);
        const QStringList expected{
            QString::fromUtf8("hello  /h\xC9\x99\xCB\x88l\xC9\x99\xCA\x8A/"),
            QString::fromUtf8("  int. \xE5\x96\x82; \xE4\xBD\xA0\xE5\xA5\xBD"),
            QStringLiteral("Translation:"),
            QString::fromUtf8("  \xE4\xBD\xA0\xE5\xA5\xBD"),
            QStringLiteral("Candidates:"),
            QString::fromUtf8("  help  \xE5\xB8\xAE\xE5\x8A\xA9"),
            QStringLiteral("Examples:"),
            QStringLiteral("  Hello, world."),
            QString::fromUtf8("    \xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xB8\x96\xE7\x95\x8C\xE3\x80\x82"),
        };
        // Empty parts are skipped, so blank lines between sections are not fixed by this test.
        QCOMPARE(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
    }

    // Options and the user's settings shape the request as in the app.
    void requestFollowsOptionsAndSettings_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArray>("target");
        // The model becomes the last path segment, and polish asks for the ai engine although no
        // setting does. In the query, & becomes %26 so that it cannot end the parameter, and the
        // space becomes %20, not +.
        QTest::newRow("polish, example")
            << QStringList{"--model", "polish", "--kind", "example", "a&b c"} << QByteArray()
            << QByteArray(
                   "/api/v1/polish?kind=example&engine=ai&tone=concise&query=a%26b%20c"); // as the launcher sends it
        // The settings fragment starts with a comma because the test appends it after the service
        // address inside the same JSON object.
        QTest::newRow("AI by default and tone")
            << QStringList{QString::fromUtf8("你好")}
            << QByteArray(",\"setting.default_use_ai\":true,\"setting.tone_style\":\"friendly\"")
            << QByteArray("/api/v1/translation?kind=prefix&engine=ai&tone=friendly&query=%E4%BD%A0%E5%A5%BD");
    }

    void requestFollowsOptionsAndSettings()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, target);
        TempHome home;
        // An empty object is a valid answer with nothing to show, hence exit code 0 and "(no
        // result)" below.
        LoopbackHttpServer server([](const SeenRequest &) { return CannedReply{200, {}, "{}"}; });
        writeSettings(home,
                      "{\"setting.service.url\":\"" + server.url(QStringLiteral("/api/v1")).toUtf8() + "\"" + settings
                          + "}");
        const Run r = runCli(args);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("(no result)\n"));
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().target, target);
    }

    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("err");
        // A 200 status does not make a reply good: a body that is not JSON is still a failure.
        // Only the start of the message is compared, leaving the parser's wording open.
        QTest::newRow("not json") << 200 << QByteArray("<html>") << "Error: ";
        // The body of a failed reply is shown to the user as the reason.
        QTest::newRow("server error") << 500 << QByteArray("overloaded") << "Error: request: overloaded\n";
    }

    void failures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, err);
        TempHome home;
        LoopbackHttpServer server([=](const SeenRequest &) { return CannedReply{status, {}, body}; });
        writeSettings(home, "{\"setting.service.url\":\"" + server.url(QStringLiteral("/api/v1")).toUtf8() + "\"}");
        const Run r = runCli({QStringLiteral("hello")});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.startsWith(err), qPrintable(r.err));
    }

    // Escape sequences in an answer (clipboard write OSC 52, window title, clear screen, a C1
    // CSI) never reach the terminal: control characters other than newline and tab go.
    void controlCharactersOfAnAnswerAreNotPrinted_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("kept");
        // The controls are written as JSON escapes, so they become real characters only once the
        // answer is parsed; filtering the raw bytes alone would miss them. After filtering, the
        // printable remains of each sequence stay, such as "[2J", and "\r\n" becomes "\n".
        const QByteArray hostile = "{\"translations\":[{\"translation\":"
                                   "\"\\u001b]52;c;dG91Y2ggL3RtcC94\\u0007\\u001b]0;owned\\u0007\\u001b["
                                   "2J\\u009b1mSafe\\ttext\\r\\nnext\\u007f\"}]}";
        QTest::newRow("readable") << 200 << hostile << QStringList{"--model", "polish", "x"}
                                  << "]52;c;dG91Y2ggL3RtcC94]0;owned[2J1mSafe\ttext\nnext";
        // Here the body holds a raw ESC byte and U+009B as the UTF-8 pair C2 9B, since --json
        // prints the answer's own text and needs its own filtering.
        QTest::newRow("json") << 200
                              << QByteArray("{\"translations\":[{\"translation\":\"a\x1b[2Jb\xc2\x9b"
                                            "c\"}]}")
                              << QStringList{"--json", "x"} << "a[2Jbc";
        QTest::newRow("error text") << 500 << QByteArray("busy\x1b]0;owned\x07 now") << QStringList{"x"}
                                    << "busy]0;owned now";
    }

    void controlCharactersOfAnAnswerAreNotPrinted()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, args);
        QFETCH(QString, kept);
        TempHome home;
        LoopbackHttpServer server([=](const SeenRequest &) { return CannedReply{status, {}, body}; });
        writeSettings(home, "{\"setting.service.url\":\"" + server.url(QStringLiteral("/api/v1")).toUtf8() + "\"}");
        const Run r = runCli(args);
        QCOMPARE(r.exitCode, status == 200 ? 0 : 1);
        // Both streams are joined because the error row prints its text on the error stream and
        // the others on standard output.
        const QString printed = r.out + r.err;
        for (const QChar c : printed) {
            const char16_t u = c.unicode();
            // Forbids 0x00 to 0x1F except newline and tab, and 0x7F to 0x9F, which covers DEL and
            // the C1 controls.
            QVERIFY2(u == u'\n' || u == u'\t' || !(u < 0x20 || (u >= 0x7f && u <= 0x9f)),
                     qPrintable(QStringLiteral("U+%1 printed").arg(int(u), 4, 16, QLatin1Char('0'))));
        }
        QVERIFY2(printed.contains(kept), qPrintable(printed));
    }

    void unreachableService()
    {
        TempHome home;
        quint16 port = 0;
        {
            // The server lives only in this block. Its destruction frees the port, so the lookup
            // below finds nobody listening and fails to connect.
            LoopbackHttpServer closed; // a port that was free a moment ago
            port = closed.port();
        }
        writeSettings(home, "{\"setting.service.url\":\"http://127.0.0.1:" + QByteArray::number(port) + "/api/v1\"}");
        const Run r = runCli({QStringLiteral("hello")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.startsWith(QStringLiteral("Error: request: ")), qPrintable(r.err));
    }

    // With no service configured the command answers from the dictionary the app carries.
    void builtInDictionary_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("lines"); // each must appear in the output, in this order
        // The expected lines are prefixes. The two spaces after "hello" end the word, so a longer
        // candidate beginning with the same letters would not match.
        QTest::newRow("word") << QStringList{"hello"}
                              << QStringList{QString::fromUtf8("hello  /həˈləu/"), "Candidates:", "  hello  "};
        QTest::newRow("prefix") << QStringList{"hel"} << QStringList{"Candidates:", QString::fromUtf8("  help  帮助")};
        QTest::newRow("chinese") << QStringList{QString::fromUtf8("美丽")}
                                 << QStringList{QString::fromUtf8("美丽  /měi lì/"), "  beautiful"};
        QTest::newRow("forms") << QStringList{"go", "--kind", "form"}
                               << QStringList{"Candidates:", QString::fromUtf8("  went  过去式"),
                                              QString::fromUtf8("  gone  过去分词")};
        // A misspelt word is not an error: the command exits with 0 and offers the near match as a
        // candidate.
        QTest::newRow("misspelling") << QStringList{"hwllo"} << QStringList{"Candidates:", "  hello  "};
    }

    void builtInDictionary()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, lines);
        if (!QFile::exists(QStringLiteral(WORDLARK_BINARY_DIR "/share/wordlark/wordlark-dict.sqlite")))
            QSKIP("the dictionary database was not built");
        // No settings are written into this home, so no service is configured and the built-in
        // dictionary has to answer.
        TempHome home;
        const Run r = runCli(args);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QString());
        const QStringList out = r.out.split(QLatin1Char('\n'));
        // The position carries over between expected lines, so each is searched for from the
        // previous match onwards. "went" must therefore not come after "gone", while other lines
        // may stand between them.
        qsizetype at = 0;
        for (const QString &line : lines) {
            while (at < out.size() && !out.at(at).startsWith(line))
                ++at;
            QVERIFY2(at < out.size(), qPrintable(QStringLiteral("no line starting \"%1\" in:\n%2").arg(line, r.out)));
        }
    }

    // A long text needs an AI service; the built-in dictionary says so instead of failing
    // obscurely.
    void builtInDictionaryExplainsSentences()
    {
        if (!QFile::exists(QStringLiteral(WORDLARK_BINARY_DIR "/share/wordlark/wordlark-dict.sqlite")))
            QSKIP("the dictionary database was not built");
        TempHome home;
        const Run r = runCli({QStringLiteral("The weather is lovely today.")});
        QCOMPARE(r.exitCode, 1);
        // The prefix is the same as for a failed HTTP request, so the test also looks for "AI" to
        // tell this explanation from other failures.
        QVERIFY2(r.err.startsWith(QStringLiteral("Error: request: ")) && r.err.contains(QStringLiteral("AI")),
                 qPrintable(r.err));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no text") << QStringList{};
        QTest::newRow("bad model") << QStringList{"--model", "poem", "x"};
        QTest::newRow("bad kind") << QStringList{"--kind", "rhyme", "x"};
        // --kind is the last argument, so there is no value left for it to take.
        QTest::newRow("missing value") << QStringList{"x", "--kind"};
        QTest::newRow("unknown option") << QStringList{"--fast", "x"};
    }

    void usageErrors()
    {
        QFETCH(QStringList, args);
        TempHome home;
        const Run r = runCli(args);
        // Code 2 marks a wrong command line, as opposed to 1 for a lookup that failed.
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.err.contains(QStringLiteral("usage: wordlark-cli lookup")));
    }
};

// Sets up a QCoreApplication without the GUI part, so the tests run on machines with no display.
QTEST_GUILESS_MAIN(TestLookupCommand)
#include "tst_lookupcommand.moc"
