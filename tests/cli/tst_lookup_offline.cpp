// The built-in dictionary is looked up inside the process: no lookup opens a network socket,
// so with the proxy switched on no query (nor any secret) goes to the proxy, and the offline
// dictionary works where the proxy cannot be reached.
#include "support/LoopbackHttpServer.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace wl::test;

// Runs the built program under strace and searches the recorded system calls for internet sockets.
// The temporary settings switch on a proxy that is really a recording loopback server, so a
// connection attempt would show both in the trace and in the server's list. The test is skipped
// where the dictionary, strace or permission to trace is absent.
class TestLookupOffline : public QObject
{
    Q_OBJECT

private slots:
    void builtInLookupOpensNoSocket_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("word") << QStringList{"hello"};
        QTest::newRow("prefix") << QStringList{"hel"};
        QTest::newRow("chinese") << QStringList{QString::fromUtf8("美丽")};
        QTest::newRow("forms") << QStringList{"go", "--kind", "form"};
    }
    void builtInLookupOpensNoSocket()
    {
        QFETCH(QStringList, args);
        if (!QFile::exists(QStringLiteral(WORDLARK_BINARY_DIR "/share/wordlark/wordlark-dict.sqlite")))
            QSKIP("the dictionary database was not built");
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty())
            QSKIP("strace is not installed");
        TempHome home;
        LoopbackHttpServer proxy; // records any connection made to it
        const QString dir = home.configDir() + QStringLiteral("/com.vintral.translator");
        QDir().mkpath(dir);
        QFile settings(dir + QStringLiteral("/.settings"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral("{\"setting.proxy.enabled\":true,\"setting.proxy.url\":\"http://127.0.0.1:%1\"}")
                           .arg(proxy.port())
                           .toUtf8());
        // Closing flushes the settings to disk before the child process reads them.
        settings.close();

        QTemporaryDir traceDir;
        const QString trace = traceDir.filePath(QStringLiteral("trace"));
        QProcess p;
        // -f also follows threads and child processes, so a socket opened off the main thread is
        // seen too. -o keeps the trace out of the program's error output, which is examined below.
        p.start(strace,
                QStringList{"-f", "-qq", "-e", "trace=socket,connect", "-o", trace,
                            QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark-cli"), "lookup"}
                    + args);
        QVERIFY(p.waitForFinished(60000));
        const QByteArray err = p.readAllStandardError();
        // Containers and hardened systems may forbid ptrace; strace then fails with a message
        // naming it, which says nothing about the lookup.
        if (p.exitCode() != 0 && err.contains("ptrace"))
            QSKIP("tracing is not permitted here");
        QCOMPARE(p.exitCode(), 0);
        // Without an answer, the absence of sockets would prove nothing.
        QVERIFY(!p.readAllStandardOutput().isEmpty());
        QFile traced(trace);
        QVERIFY(traced.open(QIODevice::ReadOnly));
        const QByteArray calls = traced.readAll();
        // Only internet families are ruled out; a local AF_UNIX socket does not fail the test.
        QVERIFY2(!calls.contains("AF_INET"), calls.constData()); // AF_INET and AF_INET6
        QVERIFY(proxy.connections().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLookupOffline)
#include "tst_lookup_offline.moc"
