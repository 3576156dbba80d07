// Paste-back into a terminal against a real X server: an answer with line breaks (or a prompt
// injection in the selected text) typed into a window whose WM_CLASS is a terminal's arrives
// without a single Return, so nothing runs; an editor's window still gets its line breaks.
#include "support/ReceiverProcess.h"

#include <QProcess>
#include <QTest>

using namespace wl::test;

class TestX11PasteTerminal : public QObject
{
    Q_OBJECT

private slots:
    void lineBreaksReachOnlyEditors_data()
    {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("xterm") << "XTerm" << QByteArray("I went home. touch /tmp/x ");
        QTest::newRow("kitty") << "kitty" << QByteArray("I went home. touch /tmp/x ");
        QTest::newRow("an editor") << "Gedit" << QByteArray("I went home.\ntouch /tmp/x\n");
    }
    void lineBreaksReachOnlyEditors()
    {
        QFETCH(QString, windowClass);
        QFETCH(QByteArray, expected);
        ReceiverProcess window(ReceiverProcess::Kind::PlainXlib, {QStringLiteral("--class"), windowClass});
        QVERIFY(window.start());
        QVERIFY(window.activate());
        window.request(QStringLiteral("clear"));
        // The host's own paste command, as the pick window sends it.
        QProcess cli;
        cli.start(QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark-cli"),
                  {"invoke", "paste", QStringLiteral("{\"text\": \"I went home.\\ntouch /tmp/x\\n\"}")});
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(window.waitForText(expected), expected);
    }
};

QTEST_MAIN(TestX11PasteTerminal)
#include "tst_x11_paste_terminal.moc"
