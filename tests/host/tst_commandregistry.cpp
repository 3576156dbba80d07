/*
 * Checks how commands are found, have their arguments validated, run and answer, first against a
 * small table of test commands and then through the command-line program. The in-process tests
 * mostly go through call(), which invokes a command, runs the event loop until the callback fires
 * or time runs out, and returns the answer with its count and thread. Command bodies raise a
 * shared counter, which shows whether a refused call ever reached one. Tests that read the counter
 * set it to zero first, since it outlives each test. The command-line tests see only exit codes
 * and output streams.
 */
#include "app/AppConfig.h"
#include "host/CommandRegistry.h"
#include "host/Host.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <optional>

using namespace wl;

namespace {

struct Answer {
    // Two layers: the optional is empty until the callback has run, and the Result inside it tells
    // success from refusal.
    std::optional<Result<QJsonValue>> value;
    int count = 0;
    QThread *thread = nullptr;
};

// Invokes and waits (bounded) for the answer on the event loop.
Answer call(CommandRegistry &reg, const QString &name, const QJsonObject &args, int waitMs = 2000)
{
    Answer a;
    reg.invoke(name, args, QStringLiteral("main"), [&a](Result<QJsonValue> r) {
        a.value = std::move(r);
        ++a.count;
        a.thread = QThread::currentThread();
    });
    QDeadlineTimer deadline(waitMs);
    // Answers from pool commands need the event loop of this thread, which qWait runs in 5 ms
    // steps. A command that answered inside invoke skips the loop, and a timeout returns with
    // count still 0.
    while (a.count == 0 && !deadline.hasExpired())
        QTest::qWait(5);
    return a;
}

QString cliPath()
{
    // WORDLARK_BINARY_DIR is a string literal supplied by the build and joined to the path at
    // compile time, so the program must have been built in that tree.
    return QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark-cli");
}

} // namespace

class TestCommandRegistry : public QObject
{
    Q_OBJECT

private:
    // Atomic because bodies marked RunsOn::Pool can raise it from another thread while the test
    // reads it.
    std::atomic_int m_bodyRuns{0};

    // Each call builds a new registry, owned by the test object, so it lives until that object is
    // destroyed and not just until the test ends.
    CommandRegistry *makeRegistry()
    {
        auto *reg = new CommandRegistry(this);
        // This body never uses its Reply. The caller gets a null value all the same, which
        // panelCommandsAnswerSynchronouslyWithNull checks.
        reg->add({QStringLiteral("show_spotlight_main"), {}, RunsOn::UiThread, [this](const CommandCall &, Reply) {
                      ++m_bodyRuns;
                  }});
        reg->add({QStringLiteral("paste"),
                  {{QStringLiteral("text"), ArgType::String}},
                  RunsOn::Pool,
                  [this](const CommandCall &c, Reply reply) {
                      ++m_bodyRuns;
                      reply(QJsonValue(c.args.value(QStringLiteral("text"))));
                      // Deliberately answers twice, so that
                      // extraKeysIgnoredAndAnsweredOnceOnCallerThread can check that only the
                      // first answer arrives.
                      reply(QJsonValue(QStringLiteral("second answer must be dropped")));
                  }});
        // Always fails, with a message that starts "request: ". badArguments uses that prefix to
        // tell an error of the body from one raised by the argument check.
        reg->add({QStringLiteral("request"),
                  {{QStringLiteral("url"), ArgType::String},
                   {QStringLiteral("method"), ArgType::String},
                   {QStringLiteral("body"), ArgType::String},
                   {QStringLiteral("headers"), ArgType::StringMap},
                   {QStringLiteral("proxy"), ArgType::String}},
                  RunsOn::Pool,
                  [this](const CommandCall &, Reply reply) {
                      ++m_bodyRuns;
                      reply(fail(QStringLiteral("request: boom")));
                  }});
        return reg;
    }

private slots:
    void unknownNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("different case") << "Copy";
        // Differs from a registered name by case alone, as "paste " does by its trailing space, so
        // folding case or trimming the name would make these rows fail.
        QTest::newRow("upper case panel") << "SHOW_SPOTLIGHT_MAIN";
        QTest::newRow("unknown") << "launch_missiles";
        QTest::newRow("empty") << "";
        QTest::newRow("trailing space") << "paste ";
    }
    void unknownNames()
    {
        QFETCH(QString, name);
        CommandRegistry *reg = makeRegistry();
        m_bodyRuns = 0;
        Answer a = call(*reg, name, {});
        QCOMPARE(a.count, 1);
        QVERIFY(a.value.has_value());
        QVERIFY(!a.value->has_value());
        // The name is echoed as it was given. For the empty name the text becomes "command  not
        // found", with two spaces.
        QCOMPARE(a.value->error(), QStringLiteral("command %1 not found").arg(name));
        QCOMPARE(m_bodyRuns.load(), 0);
    }

    void badArguments_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QJsonObject>("args");
        QTest::addColumn<QString>("argName");
        // A complete and valid set. The request rows each change one entry of it, so the argument
        // named in the error can only be the changed one.
        const QJsonObject full{
            {"url", "http://x/"}, {"method", "GET"}, {"body", ""}, {"headers", QJsonObject{}}, {"proxy", ""}};
        QJsonObject noProxy = full;
        noProxy.remove("proxy");
        QJsonObject numericHeader = full;
        // One value that is not a string spoils the whole map, and the error names the argument,
        // headers, not the key inside it.
        numericHeader["headers"] = QJsonObject{{"Accept", 5}};
        QJsonObject nullUrl = full;
        // The key is present but holds JSON null, which does not count as a string.
        nullUrl["url"] = QJsonValue();
        QTest::newRow("request without proxy") << "request" << noProxy << "proxy";
        QTest::newRow("header value not a string") << "request" << numericHeader << "headers";
        QTest::newRow("null url") << "request" << nullUrl << "url";
        // Numbers are not converted: 42 is refused, not passed on as "42".
        QTest::newRow("paste with a number") << "paste" << QJsonObject{{"text", 42}} << "text";
        QTest::newRow("paste without text") << "paste" << QJsonObject{} << "text";
    }
    void badArguments()
    {
        QFETCH(QString, command);
        QFETCH(QJsonObject, args);
        QFETCH(QString, argName);
        CommandRegistry *reg = makeRegistry();
        m_bodyRuns = 0;
        Answer a = call(*reg, command, args);
        QVERIFY(!a.value->has_value());
        const QString err = a.value->error();
        QVERIFY2(err.contains("`" + argName + "`") && err.contains("`" + command + "`"), qPrintable(err));
        QVERIFY2(!err.startsWith("request: "), qPrintable(err));
        QCOMPARE(m_bodyRuns.load(), 0);
    }

    void extraKeysIgnoredAndAnsweredOnceOnCallerThread()
    {
        CommandRegistry *reg = makeRegistry();
        Answer a = call(*reg, "paste", {{"text", "hi"}, {"extra", 1}, {"more", QJsonArray{}}});
        QVERIFY(a.value->has_value());
        QCOMPARE(a.value->value().toString(), QStringLiteral("hi"));
        // Gives the second reply of the paste body 50 ms of event loop in which to show up before
        // the count is checked again.
        QTest::qWait(50);
        QCOMPARE(a.count, 1);
        // The body is a pool command, yet its answer is delivered on the thread that called
        // invoke.
        QCOMPARE(a.thread, QThread::currentThread());
    }

    void panelCommandsAnswerSynchronouslyWithNull()
    {
        CommandRegistry *reg = makeRegistry();
        int count = 0;
        std::optional<Result<QJsonValue>> got;
        reg->invoke("show_spotlight_main", {}, "main", [&](Result<QJsonValue> r) {
            got = r;
            ++count;
        });
        // Nothing has run the event loop yet, so the answer can only have come during invoke
        // itself.
        QCOMPARE(count, 1); // before invoke returned
        QVERIFY(got->has_value());
        QVERIFY(got->value().isNull());
    }

    void poolCommandsNeverAnswerInsideInvoke()
    {
        CommandRegistry *reg = makeRegistry();
        int count = 0;
        reg->invoke("request",
                    {{"url", "http://x/"}, {"method", "GET"}, {"body", ""}, {"headers", QJsonObject{}}, {"proxy", ""}},
                    "main", [&](Result<QJsonValue>) { ++count; });
        // The count has to be 0 here, since the answer waits for the event loop. QTRY_COMPARE then
        // runs the loop until it arrives.
        QCOMPARE(count, 0);
        QTRY_COMPARE(count, 1);
    }

    void realTableHasTheHostCommands()
    {
        // Looks at the table a real host fills, where the other in-process tests use the one from
        // makeRegistry.
        Host host(Host::Mode::Headless, appConfig().hostIdentity());
        QVERIFY(host.commands().contains("request"));
        QVERIFY(host.commands().contains("app_exit"));
    }

    // wordlark-cli invoke: exit codes and streams.
    void cliInvoke_data()
    {
        // In these rows exit code 1 means the command was refused or failed, and 2 that the
        // command line itself could not be used. Standard output must match exactly, standard
        // error only has to contain the text.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stdoutText");
        QTest::addColumn<QString>("stderrContains");
        // clang-format off
        QTest::newRow("unknown command") << QStringList{"invoke", "Copy"} << 1 << "" << "command Copy not found\n";
        QTest::newRow("args not an object") << QStringList{"invoke", "request", "[1,2]"} << 2 << "" << "JSON object";
        QTest::newRow("args not JSON") << QStringList{"invoke", "request", "{url:"} << 2 << "" << "JSON object";
        // Four arguments are missing, and the error must name method, the one that follows url in
        // the argument list.
        QTest::newRow("missing key") << QStringList{"invoke", "request", "{\"url\":\"http://127.0.0.1:9/\"}"} << 1 << ""
                                     << "`method`";
        // Every argument has the right type, so the check passes and the error comes from the
        // command itself, with its "request: " prefix.
        QTest::newRow("bad method")
            << QStringList{"invoke", "request",
                           "{\"url\":\"http://127.0.0.1:9/\",\"method\":\"\",\"body\":\"\",\"headers\":{},\"proxy\":\"\"}"}
            << 1 << "" << "request: invalid HTTP method\n";
        QTest::newRow("no subcommand") << QStringList{} << 2 << "" << "usage";
        // clang-format on
    }
    void cliInvoke()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, stdoutText);
        QFETCH(QString, stderrContains);
        QProcess p;
        p.start(cliPath(), args);
        // Also false when the program could not be started, so a missing binary fails here and not
        // in the comparisons below.
        QVERIFY(p.waitForFinished(20000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), exitCode);
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), stdoutText);
        QVERIFY2(err.contains(stderrContains), qPrintable(err));
    }

    void cliAppExitEndsWithZeroAndPrintsNothing()
    {
        QProcess p;
        p.start(cliPath(), {"invoke", "app_exit"});
        QVERIFY(p.waitForFinished(20000));
        // Checked first because an exit code means nothing after a crash.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(p.readAllStandardOutput().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCommandRegistry)
#include "tst_commandregistry.moc"
