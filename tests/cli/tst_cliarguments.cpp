// Command-line arguments of wordlark-cli are taken as exact UTF-8: nothing dropped, nothing
// replaced, invalid bytes refused (exit 2).
#include "cli/CliArguments.h"

#include <QProcess>
#include <QTest>

using namespace wl;

// Checks argument decoding at two levels. decodes() hands raw bytes to decodeArguments() in this
// process, while programSeesExactArguments() sends bytes through a shell to the built program and
// reads back what it prints. Both take their rows from the _data() function of the same name,
// whose column names and types must agree with the QFETCH lines.
class TestCliArguments : public QObject
{
    Q_OBJECT

private slots:
    void decodes_data()
    {
        QTest::addColumn<QByteArray>("arg");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("Diff") << true << u"Diff"_qs;
        // The literal is split because a hex escape swallows every hex digit after it, and D, like
        // the b in later rows, is one.
        QTest::newRow("leading BOM kept") << QByteArray("\xEF\xBB\xBF"
                                                        "Diff")
                                          << true << u"\uFEFFDiff"_qs;
        QTest::newRow("BOM alone") << QByteArray("\xEF\xBB\xBF") << true << u"\uFEFF"_qs;
        QTest::newRow("chinese and emoji")
            << QByteArray("\xE4\xB8\xAD\xF0\x9F\x98\x80") << true << u"\u4e2d\U0001F600"_qs;
        QTest::newRow("empty") << QByteArray() << true << QString();
        QTest::newRow("0xFF") << QByteArray("a\xFF"
                                            "b")
                              << false << QString();
        QTest::newRow("0xFE") << QByteArray("a\xFE"
                                            "b")
                              << false << QString();
        QTest::newRow("cut-off sequence") << QByteArray("a\xE4\xB8") << false << QString();
        // 0xC0 0xAF would decode to 0x2F, a slash, which UTF-8 allows only as one byte. The next
        // row's bytes would give the surrogate U+D800.
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << false << QString();
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << false << QString();
    }
    void decodes()
    {
        QFETCH(QByteArray, arg);
        QFETCH(bool, valid);
        QFETCH(QString, text);
        const char *argv[] = {"wordlark-cli", "diff", arg.constData()};
        const auto args = decodeArguments(3, argv);
        // A mismatch returns here, so below, the list is read only after success and error() only
        // after failure.
        QCOMPARE(bool(args), valid);
        if (valid)
            QCOMPARE(*args, (QStringList{u"diff"_qs, text}));
        else
            QCOMPARE(args.error(), u"argument 2 is not valid UTF-8"_qs);
    }

    // The real program, given raw bytes by the shell.
    void programSeesExactArguments_data()
    {
        QTest::addColumn<QString>("oldText"); // printf formats
        QTest::addColumn<QString>("newText");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::newRow("BOM is a change") << u"\\357\\273\\277Diff"_qs << u"Diff"_qs << 0
                                         << u"{\"value\":\"\uFEFF\",\"count\":1,\"added\":false,\"removed\":true}"_qs;
        QTest::newRow("invalid bytes refused")
            << u"a\\377b"_qs << u"a\\376b"_qs << 2 << u"argument 4 is not valid UTF-8"_qs;
    }
    void programSeesExactArguments()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QProcess p;
        // sh assigns the program path to $0 and the texts to $1 and $2. printf turns octal escapes
        // such as \377 into raw bytes, so QProcess itself passes only ASCII. exec makes the exit
        // code the program's own. The old text is argument 4, after diff, --chars and --json.
        p.start(u"/bin/sh"_qs,
                {u"-c"_qs, u"exec \"$0\" diff --chars --json \"$(printf \"$1\")\" \"$(printf \"$2\")\""_qs,
                 QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark-cli"), oldText, newText});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), exitCode);
        // The BOM sits inside the JSON, so fromUtf8(), which drops a leading one, keeps it here.
        const QString printed = QString::fromUtf8(exitCode == 0 ? p.readAllStandardOutput() : p.readAllStandardError());
        QVERIFY2(printed.contains(out), qPrintable(printed));
    }
};

QTEST_GUILESS_MAIN(TestCliArguments)
#include "tst_cliarguments.moc"
