// `wordlark-cli ocr`: pictures of text as PNG and JPEG files and on standard input, the
// language option, and every way the input can be wrong (exit 1 with a message, exit 2 for
// usage), in process and once through the real program.
#include "cli/OcrCommand.h"
#include "support/TextPicture.h"

#include <QBuffer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace wl;
using namespace wl::test;

// Drives runOcrCommand in process over a table of argument lists, then starts the built program
// twice to check the same behaviour through real process streams. initTestCase writes the pictures
// and the broken files first, into one temporary directory that the later tests read through
// path(). A table row gives the arguments, the standard input, the exit code, the whole output and
// a piece of the error text.
class TestOcrCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Joins a name to the directory without looking for the file, so it also serves for nope.png,
    // which is never written.
    QString path(const QString &name) const { return dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        // A failed creation shows only in isValid(); when this check fails, Qt Test skips the test
        // functions instead of running them without their files.
        QVERIFY(dir.isValid());
        const QImage english = textPicture({QStringLiteral("Offline reading works"), QStringLiteral("on two lines")},
                                           latinFont, 16, false);
        QVERIFY(english.save(path("english.png")));
        // JPEG loses detail even at quality 92, and the jpeg row still expects exactly the text of
        // the PNG.
        QVERIFY(english.save(path("english.jpg"), "JPEG", 92));
        QVERIFY(textPicture({QStringLiteral("离线识别文字")}, chineseFont, 18, true).save(path("chinese.png")));
        QImage blank(200, 60, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QVERIFY(blank.save(path("blank.png")));
        QImage dot(1, 1, QImage::Format_RGB32);
        dot.fill(Qt::black);
        QVERIFY(dot.save(path("dot.png")));
        QFile png(path("english.png"));
        QVERIFY(png.open(QIODevice::ReadOnly));
        const QByteArray bytes = png.readAll();
        QFile cut(path("truncated.png"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        // The first third still begins with the PNG signature, so the file is recognised as PNG
        // and fails while being decoded; notes.txt fails earlier, at the format check.
        cut.write(bytes.left(bytes.size() / 3));
        cut.close();
        QFile text(path("notes.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("just some words\n");
    }

    void runs_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("stdinFile");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("errHas");
        // Each recognised line ends in a newline, the last one too, and this text is compared
        // whole.
        const QString english = QStringLiteral("Offline reading works\non two lines\n");
        // clang-format off
        QTest::newRow("png") << QStringList{path("english.png")} << "" << 0 << english << "";
        QTest::newRow("jpeg") << QStringList{path("english.jpg")} << "" << 0 << english << "";
        QTest::newRow("stdin") << QStringList{"-"} << path("english.png") << 0 << english << "";
        QTest::newRow("--lang eng") << QStringList{path("english.png"), "--lang", "eng"} << "" << 0 << english << "";
        QTest::newRow("--lang=chi_sim, chinese") << QStringList{"--lang=chi_sim", path("chinese.png")} << "" << 0
                                                 << QStringLiteral("离线识别文字\n") << "";
        QTest::newRow("auto, chinese") << QStringList{path("chinese.png"), "--lang", "auto"} << "" << 0
                                       << QStringLiteral("离线识别文字\n") << "";
        QTest::newRow("unknown language") << QStringList{path("english.png"), "--lang", "fra"} << "" << 2 << ""
                                          << "unknown language fra";
        QTest::newRow("--lang without a value") << QStringList{path("english.png"), "--lang"} << "" << 2 << ""
                                                << "--lang needs a value";
        QTest::newRow("no image") << QStringList{} << "" << 2 << "" << "expected one image";
        QTest::newRow("two images") << QStringList{path("english.png"), path("chinese.png")} << "" << 2 << ""
                                    << "expected one image, got 2";
        QTest::newRow("unknown option") << QStringList{path("english.png"), "--fast"} << "" << 2 << ""
                                        << "unknown option --fast";
        QTest::newRow("missing file") << QStringList{path("nope.png")} << "" << 1 << "" << "cannot open";
        QTest::newRow("truncated png") << QStringList{path("truncated.png")} << "" << 1 << "" << "cannot read the PNG image";
        QTest::newRow("not an image") << QStringList{path("notes.txt")} << "" << 1 << "" << "is not a PNG or JPEG image";
        QTest::newRow("truncated png on stdin") << QStringList{"-"} << path("truncated.png") << 1 << ""
                                                << "in standard input";
        // An empty stdinFile leaves the input buffer empty, so "-" reads zero bytes here.
        QTest::newRow("empty stdin") << QStringList{"-"} << "" << 1 << "" << "standard input is not a PNG or JPEG image";
        QTest::newRow("blank picture") << QStringList{path("blank.png")} << "" << 1 << "" << "holds no text";
        QTest::newRow("1x1 picture") << QStringList{path("dot.png")} << "" << 1 << "" << "too small";
        // clang-format on
    }
    void runs()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, stdinFile);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, errHas);
        QByteArray input;
        if (!stdinFile.isEmpty()) {
            QFile f(stdinFile);
            QVERIFY(f.open(QIODevice::ReadOnly));
            input = f.readAll();
        }
        // The buffer points at input, which therefore has to be filled first and outlive the call.
        // It is handed over unopened, so the stdin rows pass only if the command opens it.
        QBuffer in(&input);
        QString outText, errText;
        QTextStream o(&outText), e(&errText);
        QCOMPARE(runOcrCommand(args, in, o, e), exitCode);
        o.flush();
        e.flush();
        QCOMPARE(outText, out);
        // An empty errHas means that the error stream has to stay empty. It needs its own branch
        // because contains("") is true for any text.
        if (errHas.isEmpty())
            QCOMPARE(errText, QString());
        else
            QVERIFY2(errText.contains(errHas), qPrintable(errText));
    }

    // The real program, with the picture on its standard input.
    void realProgram()
    {
        QProcess p;
        // The redirection has to be set before start() to take effect.
        p.setStandardInputFile(path("chinese.png"));
        p.start(QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark-cli"), {QStringLiteral("ocr"), QStringLiteral("-")});
        // False after 60 seconds, and also when the program could not be started, so the exit code
        // below belongs to a finished run.
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("离线识别文字\n"));

        QProcess bad;
        bad.start(QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark-cli"),
                  {QStringLiteral("ocr"), path("truncated.png")});
        QVERIFY(bad.waitForFinished(60000));
        QCOMPARE(bad.exitCode(), 1);
        const QByteArray err = bad.readAllStandardError();
        QVERIFY2(err.contains("wordlark-cli ocr: cannot read the PNG image"), err.constData());
    }
};

QTEST_MAIN(TestOcrCommand)
#include "tst_ocrcommand.moc"
