// `wordlark-cli diff`: options, the three renderings and usage errors.
#include "cli/DiffCommand.h"

#include <QTest>

// Calls runDiffCommand() directly, with string-backed streams in place of the program's output and
// error, so the exact text of both can be compared. The terminal flag is passed in, which lets
// rows choose coloured or plain output without a real terminal. renders() expects code 0 and an
// empty error stream; usageErrors() expects code 2, an empty output stream and an explanation on
// the error stream.
class TestDiffCommand : public QObject
{
    Q_OBJECT

private slots:
    void renders_data();
    void renders();
    void usageErrors_data();
    void usageErrors();
};

void TestDiffCommand::renders_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<QString>("expected");

    QTest::newRow("words by default, plain markers")
        << QStringList{u"the cat sat"_qs, u"the dog sat"_qs} << false << u"the [-cat-]{+dog+} sat\n"_qs;
    // Removed text comes first, struck through in red (9;31), then added text, bold, underlined
    // and green (1;4;32). Each run is closed by a reset, so the unchanged words around it carry no
    // codes.
    QTest::newRow("words on a terminal") << QStringList{u"the cat sat"_qs, u"the dog sat"_qs} << true
                                         << u"the \x1b[9;31mcat\x1b[0m\x1b[1;4;32mdog\x1b[0m sat\n"_qs;
    QTest::newRow("chars") << QStringList{u"--chars"_qs, u"cat"_qs, u"cut"_qs} << false << u"c[-a-]{+u+}t\n"_qs;
    // Letters that differ only in case count as unchanged, so there are no markers, and the new
    // spelling is the one printed.
    QTest::newRow("chars ignoring case shows the new text")
        << QStringList{u"--chars"_qs, u"--ignore-case"_qs, u"Hello"_qs, u"hELLO"_qs} << false << u"hELLO\n"_qs;
    // The terminal flag is true here, yet JSON must stay free of colour codes.
    QTest::newRow("json, words") << QStringList{u"--json"_qs, u"a b"_qs, u"a c"_qs} << true
                                 << u"[{\"value\":\"a \",\"count\":2,\"added\":false,\"removed\":false},"
                                    "{\"value\":\"b\",\"count\":1,\"added\":false,\"removed\":true},"
                                    "{\"value\":\"c\",\"count\":1,\"added\":true,\"removed\":false}]\n"_qs;
    QTest::newRow("json escapes and keeps non-ASCII")
        << QStringList{u"--chars"_qs, u"--json"_qs, u"\"\n"_qs, u"\"\u4e2d"_qs} << false
        << u"[{\"value\":\"\\\"\",\"count\":1,\"added\":false,\"removed\":false},"
           "{\"value\":\"\\n\",\"count\":1,\"added\":false,\"removed\":true},"
           "{\"value\":\"\u4e2d\",\"count\":1,\"added\":true,\"removed\":false}]\n"_qs;
    // ESC, BEL and U+009B are dropped from the texts, leaving "]0;t" removed and "Z" added. The
    // ESC characters still expected are those of the command's own colour codes.
    QTest::newRow("escape sequences in the texts are not printed, the colours stay")
        << QStringList{u"--chars"_qs, u"a\x1b]0;t\x07"_qs, u"a\u009bZ"_qs} << true
        << u"a\x1b[9;31m]0;t\x1b[0m\x1b[1;4;32mZ\x1b[0m\n"_qs;
    // Unlike the readable form, JSON keeps the control character, written as an escape.
    QTest::newRow("json escapes C1 controls")
        << QStringList{u"--chars"_qs, u"--json"_qs, QString(), u"\u009b"_qs} << false
        << u"[{\"value\":\"\\u009b\",\"count\":1,\"added\":true,\"removed\":false}]\n"_qs;
    // Equal empty texts give one entry with count 0, not an empty array.
    QTest::newRow("json, two empty texts") << QStringList{u"--json"_qs, QString(), QString()} << false
                                           << u"[{\"value\":\"\",\"count\":0,\"added\":false,\"removed\":false}]\n"_qs;
    // After "--" even "--json" is a text, so the output stays in marker form. "[--x-]" is the
    // opening "[-", the text "-x" and the closing "-]".
    QTest::newRow("texts starting with a dash after --")
        << QStringList{u"--words"_qs, u"--"_qs, u"-x"_qs, u"--json"_qs} << false << u"[--x-]{+--json+}\n"_qs;
}

void TestDiffCommand::renders()
{
    QFETCH(QStringList, args);
    QFETCH(bool, terminal);
    QFETCH(QString, expected);
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    QCOMPARE(wl::runDiffCommand(args, outStream, errStream, terminal), 0);
    QCOMPARE(out, expected);
    QCOMPARE(err, QString());
}

void TestDiffCommand::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("no texts") << QStringList{} << u"expected two texts"_qs;
    QTest::newRow("one text") << QStringList{u"a"_qs} << u"expected two texts"_qs;
    QTest::newRow("three texts") << QStringList{u"a"_qs, u"b"_qs, u"c"_qs} << u"expected two texts"_qs;
    QTest::newRow("unknown option") << QStringList{u"--colour"_qs, u"a"_qs, u"b"_qs} << u"unknown option --colour"_qs;
    // Two texts are given, so the clash of options is the only thing left to complain about.
    QTest::newRow("words and chars") << QStringList{u"--words"_qs, u"--chars"_qs, u"a"_qs, u"b"_qs}
                                     << u"exclude each other"_qs;
    QTest::newRow("ignore-case without chars")
        << QStringList{u"--ignore-case"_qs, u"a"_qs, u"b"_qs} << u"--ignore-case applies to --chars only"_qs;
}

void TestDiffCommand::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    QCOMPARE(wl::runDiffCommand(args, outStream, errStream, false), 2);
    QCOMPARE(out, QString());
    QVERIFY2(err.contains(message), qPrintable(err));
    QVERIFY2(err.contains(u"usage: wordlark-cli diff"_qs), qPrintable(err));
}

// Creates no application object, so runDiffCommand() has to work without one.
QTEST_APPLESS_MAIN(TestDiffCommand)
#include "tst_diffcommand.moc"
