// Reading text in pictures: rendered sets of screen text (Debian's DejaVu and Noto CJK fonts at
// 13–24 px, light and dark) read back with their character error rate per set; the image
// preparation's pieces; tidying the recogniser's output; and bad input.
#include "ocr/OcrEngine.h"
#include "ocr/OcrImage.h"
#include "ocr/OcrText.h"
#include "support/TextPicture.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QTest>

// Lets OcrLanguage be a column type in the data tables. The macro has to stand outside any
// namespace and before the first use of the type in a QVariant.
Q_DECLARE_METATYPE(wl::OcrLanguage)

using namespace wl;
using namespace wl::test;

namespace {

// The lines of one picture, with a font that has glyphs for all of them. Mixed samples use the
// Chinese font for their Latin words too.
struct Sample {
    QStringList lines;
    QString font;
};

// The list is built on the first call and then shared, so handing out a reference is fine for the
// whole run.
const QList<Sample> &englishSamples()
{
    static const QList<Sample> s = {
        {{QStringLiteral("The quick brown fox jumps over the lazy dog.")}, latinFont},
        {{QStringLiteral("Pack my box with five dozen liquor jugs, 2024."),
          QStringLiteral("Reading is to the mind what exercise is to the body.")},
         latinFont},
        {{QStringLiteral("Please restart the application to apply the update"),
          QStringLiteral("or click Cancel to keep working."), QStringLiteral("OK")},
         latinFont},
        {{QStringLiteral("serendipity")}, latinFont},
    };
    return s;
}

const QList<Sample> &chineseSamples()
{
    static const QList<Sample> s = {
        {{QStringLiteral("今天天气很好，我们去公园散步吧。")}, chineseFont},
        {{QStringLiteral("机器翻译可以帮助我们理解外语文章"), QStringLiteral("但是人工校对仍然很重要。")}, chineseFont},
        {{QStringLiteral("学习一门新的语言需要耐心和坚持"), QStringLiteral("每天练习"), QStringLiteral("你好")},
         chineseFont},
        {{QStringLiteral("请检查网络连接后重试")}, chineseFont},
    };
    return s;
}

const QList<Sample> &mixedSamples()
{
    static const QList<Sample> s = {
        {{QStringLiteral("我每天用 Linux 写代码")}, chineseFont},
        {{QStringLiteral("这个 API 返回 JSON 格式的数据"), QStringLiteral("版本 2.0 已经发布")}, chineseFont},
        {{QStringLiteral("打开 Settings 页面，选择 Language")}, chineseFont},
    };
    return s;
}

// Font heights in pixels. Each sample is drawn at every one of them, light and dark, which makes 8
// pictures per sample.
const QList<int> sizes = {13, 16, 20, 24};

// Sums over all pictures of a set. The rate is taken from the totals, so long texts weigh more
// than short ones, and worst keeps a line for each picture that was not read perfectly.
struct SetScore {
    int errors = 0;
    int characters = 0;
    QStringList worst;
};

// `primer`, when given, is read before each picture (to set where Auto starts from).
SetScore readSet(const QList<Sample> &samples, OcrLanguage language, const QImage &primer = QImage())
{
    SetScore score;
    for (const Sample &sample : samples) {
        // Joined with line breaks, so a break that is lost or added counts as an error like a
        // wrong character.
        const QString expected = sample.lines.join(u'\n');
        for (int px : sizes) {
            for (bool dark : {false, true}) {
                const QImage picture = textPicture(sample.lines, sample.font, px, dark);
                // Repeated before each picture and not once per set, because every reading,
                // including the one just scored, can change where Auto starts.
                if (!primer.isNull())
                    (void)OcrEngine::shared().recognizeNow(primer);
                const OcrResult read = OcrEngine::shared().recognizeNow(picture, language);
                // A failed reading is scored as if this text had been read. It adds to the errors
                // and shows up in the list, and the rest of the set still runs.
                const QString got = read ? read->text : QStringLiteral("<failed: %1>").arg(read.error().message);
                const int errors = editDistance(expected, got);
                score.errors += errors;
                // Counts code points, not UTF-16 units, so a character outside the basic plane
                // would count once.
                score.characters += int(expected.toUcs4().size());
                if (errors > 0)
                    score.worst << QStringLiteral("%1px %2: \"%3\" read as \"%4\"")
                                       .arg(px)
                                       .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"), expected, got);
            }
        }
    }
    return score;
}

} // namespace

class TestOcrReading : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt silently substitutes another font for a missing one, which would change what the rates
    // measure. A failure here makes QtTest skip the other tests.
    void initTestCase()
    {
        QVERIFY2(QFontDatabase::families().contains(latinFont), "DejaVu Sans is not installed");
        QVERIFY2(QFontDatabase::families().contains(chineseFont), "Noto Sans CJK SC is not installed");
    }

    // The character error rate of each rendered set, with the language chosen automatically
    // and with it forced; every reading of a set is counted.
    void errorRatePerSet_data()
    {
        // 0 is the English set, 1 the Chinese and 2 the mixed, as the test function picks them.
        QTest::addColumn<int>("set");
        QTest::addColumn<OcrLanguage>("language");
        // A fraction, not a percentage: 0.01 allows less than one error in a hundred characters.
        QTest::addColumn<double>("limit");
        // Auto starts from the language of the region before it: English or Chinese.
        QTest::addColumn<bool>("afterChinese");
        QTest::newRow("english, auto") << 0 << OcrLanguage::Auto << 0.01 << false;
        QTest::newRow("english, auto, after chinese") << 0 << OcrLanguage::Auto << 0.01 << true;
        QTest::newRow("english, eng") << 0 << OcrLanguage::English << 0.01 << false;
        QTest::newRow("chinese, auto") << 1 << OcrLanguage::Auto << 0.04 << false;
        QTest::newRow("chinese, auto, after chinese") << 1 << OcrLanguage::Auto << 0.04 << true;
        QTest::newRow("chinese, chi_sim") << 1 << OcrLanguage::Chinese << 0.04 << false;
        QTest::newRow("mixed, auto") << 2 << OcrLanguage::Auto << 0.04 << false;
        QTest::newRow("mixed, auto, after chinese") << 2 << OcrLanguage::Auto << 0.04 << true;
    }
    void errorRatePerSet()
    {
        QFETCH(int, set);
        QFETCH(OcrLanguage, language);
        QFETCH(double, limit);
        QFETCH(bool, afterChinese);
        // Where Auto starts from: a Chinese or an English region read before each picture
        // (not for the forced languages).
        const QImage primer = language != OcrLanguage::Auto ? QImage()
            : afterChinese ? textPicture({QStringLiteral("先读一行中文")}, chineseFont, 16, false)
                           : textPicture({QStringLiteral("First an English line")}, latinFont, 16, false);
        const QList<Sample> &samples = set == 0 ? englishSamples() : set == 1 ? chineseSamples() : mixedSamples();
        const SetScore score = readSet(samples, language, primer);
        // For the mixed set one pass over the samples is 14 + 32 + 26 = 72 characters, line break
        // included, so 8 passes make 576. With a limit of 0.04, 23 errors pass at 3.99 % and 24
        // fail at 4.17 %.
        const double cer = double(score.errors) / score.characters;
        qInfo("%s: CER %.2f %% (%d errors in %d characters, %lld pictures)", QTest::currentDataTag(), cer * 100,
              score.errors, score.characters, qlonglong(samples.size() * sizes.size() * 2));
        // Printed before the check, so the misread pictures are listed for rows that pass as well.
        for (const QString &w : score.worst)
            qInfo("  %s", qPrintable(w));
        QVERIFY2(cer < limit, qPrintable(QStringLiteral("CER %1 %").arg(cer * 100, 0, 'f', 2)));
    }

    // Auto keeps the English model's reading for English and the Chinese one for Chinese.
    void autoChoosesTheModel_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("font");
        QTest::addColumn<OcrLanguage>("expected");
        QTest::newRow("english") << QStringList{QStringLiteral("Wordlark reads text in pictures")} << latinFont
                                 << OcrLanguage::English;
        QTest::newRow("chinese") << QStringList{QStringLiteral("离线识别图片中的文字")} << chineseFont
                                 << OcrLanguage::Chinese;
        // One Latin word among Chinese ones: the Chinese model's reading must be kept, and it has
        // to get the Latin word right too.
        QTest::newRow("mixed") << QStringList{QStringLiteral("用 Tesseract 识别文字")} << chineseFont
                               << OcrLanguage::Chinese;
    }
    void autoChoosesTheModel()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, font);
        QFETCH(OcrLanguage, expected);
        // No language is passed, so the engine chooses by itself. The language in the result tells
        // which model's reading it kept.
        const OcrResult read = OcrEngine::shared().recognizeNow(textPicture(lines, font, 16, false));
        // The error is asked for only when there is one, as the message may be evaluated even if
        // the check passes.
        QVERIFY2(read, qPrintable(read ? QString() : read.error().message));
        QCOMPARE(read->language, expected);
        QCOMPARE(read->text, lines.join(u'\n'));
    }

    // Auto follows the language from one region to the next: after Chinese the Chinese model
    // reads first, yet English, mixed and Chinese regions in any order each read right.
    void autoAcrossAlternatingRegions()
    {
        struct Step {
            QStringList lines;
            QString font;
            bool dark;
        };
        // The order covers English to Chinese, Chinese to Chinese, Chinese to English, English to
        // mixed and mixed to English. Moving a step can lose one of these changes.
        const QList<Step> steps = {
            {{QStringLiteral("Plain English first")}, latinFont, false},
            {{QStringLiteral("然后是中文")}, chineseFont, true},
            {{QStringLiteral("中文之后还是中文")}, chineseFont, false},
            {{QStringLiteral("Then English again, after Chinese")}, latinFont, true},
            {{QStringLiteral("我用 Linux 写代码")}, chineseFont, false},
            {{QStringLiteral("and a last English line")}, latinFont, false},
        };
        for (const Step &step : steps) {
            // All steps use the one shared engine, so what it remembers from one region carries
            // over to the next.
            const OcrResult read = OcrEngine::shared().recognizeNow(textPicture(step.lines, step.font, 16, step.dark));
            QVERIFY(read);
            QCOMPARE(read->text, step.lines.join(u'\n'));
        }
    }

    // A short last line under long ones, and a single short word, are not dropped.
    void keepsEveryLine()
    {
        const QStringList lines = {QStringLiteral("A long first line of text that fills the region"),
                                   QStringLiteral("and a second one just as long as the first one"),
                                   QStringLiteral("End")};
        const OcrResult read =
            OcrEngine::shared().recognizeNow(textPicture(lines, latinFont, 14, true, QSize(600, 120)));
        QVERIFY(read);
        // The number of lines is checked first, so a dropped line shows as 2 instead of 3 before
        // the last line is compared.
        QCOMPARE(read->text.split(u'\n').size(), 3);
        QCOMPARE(read->text.split(u'\n').last(), QStringLiteral("End"));
    }

    void badInput_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<int>("kind");
        QImage white(300, 80, QImage::Format_RGB32);
        white.fill(Qt::white);
        QImage black(300, 80, QImage::Format_RGB32);
        black.fill(Qt::black);
        QImage one(1, 1, QImage::Format_RGB32);
        one.fill(Qt::black);
        // One byte per pixel keeps this picture at 64 MB, where RGB32 would need 256 MB.
        QImage huge(8000, 8000, QImage::Format_Grayscale8);
        huge.fill(255);
        QTest::newRow("null") << QImage() << int(OcrFailure::TooSmall);
        // This picture is of one colour as well, yet it must be reported as too small: size is
        // judged before content. The 8000x8000 picture, all white, shows the same for the upper
        // limit.
        QTest::newRow("1x1") << one << int(OcrFailure::TooSmall);
        // Cropped to 3 pixels high, so one side that is too short is enough for a refusal, however
        // wide the strip is.
        QTest::newRow("a thin strip") << textPicture({QStringLiteral("x")}, latinFont, 16, false).copy(0, 0, 200, 3)
                                      << int(OcrFailure::TooSmall);
        QTest::newRow("all white") << white << int(OcrFailure::Uniform);
        QTest::newRow("all black") << black << int(OcrFailure::Uniform);
        QTest::newRow("8000x8000") << huge << int(OcrFailure::TooLarge);
    }
    void badInput()
    {
        QFETCH(QImage, image);
        QFETCH(int, kind);
        const OcrResult read = OcrEngine::shared().recognizeNow(image);
        QVERIFY(!read);
        QCOMPARE(int(read.error().kind), kind);
        QVERIFY(!read.error().message.isEmpty());
    }

    // Noise that is not text reads as nothing (or very little), never as a failure.
    void noiseIsNotAFailure()
    {
        QImage noise(200, 60, QImage::Format_Grayscale8);
        // The pattern is computed, not random, so each run reads the same picture. The pixel at x
        // = 1, y = 0, for example, is 7919 & 0xff = 239.
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.scanLine(y)[x] = uchar(((x * 7919) ^ (y * 104729)) & 0xff);
        // Checks only that a result came back. What was read, if anything, is left open.
        QVERIFY(OcrEngine::shared().recognizeNow(noise));
    }

    void preparation_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("px");
        // Both ends of the range are allowed. Small text must be enlarged more than large text,
        // and the lower limit of 1.0 means that no picture here may be shrunk.
        QTest::addColumn<double>("minScale");
        QTest::addColumn<double>("maxScale");
        QTest::newRow("13 px light is upscaled") << false << 13 << 3.0 << 4.0;
        QTest::newRow("13 px dark is upscaled and inverted") << true << 13 << 3.0 << 4.0;
        QTest::newRow("24 px is upscaled less") << false << 24 << 1.8 << 3.0;
        QTest::newRow("60 px nearly as it is") << false << 60 << 1.0 << 1.1;
        // Equal limits demand a scale of exactly 1.
        QTest::newRow("120 px is left as it is") << false << 120 << 1.0 << 1.0;
    }
    void preparation()
    {
        QFETCH(bool, dark);
        QFETCH(int, px);
        QFETCH(double, minScale);
        QFETCH(double, maxScale);
        const QImage picture = textPicture({QStringLiteral("Hello there")}, latinFont, px, dark);
        const Result<OcrPage> page = OcrImage::prepare(picture);
        QVERIFY(page);
        // Only light text on a dark ground should have been inverted, so the flag has to match the
        // way the picture was drawn.
        QCOMPARE(page->inverted, dark);
        QVERIFY2(page->scale >= minScale && page->scale <= maxScale, qPrintable(QString::number(page->scale)));
        QCOMPARE(page->image.format(), QImage::Format_Grayscale8);
        // Black ink on white only, white around the edge.
        qint64 ink = 0;
        for (int y = 0; y < page->image.height(); ++y)
            for (int x = 0; x < page->image.width(); ++x) {
                const uchar v = page->image.constScanLine(y)[x];
                QVERIFY(v == 0 || v == 255);
                // Adds 1 for a black pixel and 0 for a white one.
                ink += v == 0;
            }
        QVERIFY(ink > 0);
        // Ink must cover less than half of the page. If a dark picture were left uninverted, its
        // background would count as ink and fail this.
        QVERIFY(ink < qint64(page->image.width()) * page->image.height() / 2);
        // One corner stands for the white edge around the text.
        QCOMPARE(page->image.pixelColor(0, 0), QColor(Qt::white));
    }

    void tidying_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("tidy");
        // Recognised Chinese comes with spaces between the characters. They are dropped, also
        // around the full-width comma, and so is the final line break.
        QTest::newRow("chinese joined") << QStringLiteral("今天 天 气 很 好 ， 我们\n")
                                        << QStringLiteral("今天天气很好，我们");
        QTest::newRow("english spaces kept") << QStringLiteral("Hello  world\n") << QStringLiteral("Hello world");
        // A space goes only if there is Chinese on both sides of it. The one between 我 and 用 is
        // dropped, those around Linux stay.
        QTest::newRow("chinese next to latin keeps its space")
            << QStringLiteral("我 用 Linux 写 代码") << QStringLiteral("我用 Linux 写代码");
        // Three empty lines in a row shrink to one, so a paragraph break survives. Spaces at
        // either end of a line go, as do empty lines at the start and end.
        QTest::newRow("line breaks kept, ends trimmed")
            << QStringLiteral("\n one \ntwo  \n\n\n\nthree\n\n") << QStringLiteral("one\ntwo\n\nthree");
        // CRLF becomes a single line break, and the form feed at the end disappears.
        QTest::newRow("form feed and CRLF") << QStringLiteral("a\r\nb\f") << QStringLiteral("a\nb");
        QTest::newRow("full-width punctuation joins")
            << QStringLiteral("好 。 “ 对 ” ！") << QStringLiteral("好。“对”！");
        QTest::newRow("empty") << QString() << QString();
    }
    void tidying()
    {
        QFETCH(QString, raw);
        QFETCH(QString, tidy);
        QCOMPARE(tidyRecognisedText(raw), tidy);
    }

    void languages_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("known");
        QTest::addColumn<OcrLanguage>("language");
        QTest::newRow("auto") << "auto" << true << OcrLanguage::Auto;
        QTest::newRow("eng") << "eng" << true << OcrLanguage::English;
        QTest::newRow("chi_sim") << "chi_sim" << true << OcrLanguage::Chinese;
        // Names are matched by case, so only the lower-case spelling is accepted.
        QTest::newRow("upper case") << "ENG" << false << OcrLanguage::Auto;
        QTest::newRow("other model") << "deu" << false << OcrLanguage::Auto;
        QTest::newRow("empty") << "" << false << OcrLanguage::Auto;
    }
    void languages()
    {
        QFETCH(QString, name);
        QFETCH(bool, known);
        QFETCH(OcrLanguage, language);
        // Starts as Auto, the value the unknown names expect, so those rows fail if a refused name
        // writes another language here.
        OcrLanguage got = OcrLanguage::Auto;
        QCOMPARE(parseOcrLanguage(name, &got), known);
        QCOMPARE(got, language);
    }

    // Readings from many threads at once go one at a time through the engine's worker.
    void concurrentReadings()
    {
        const QImage a = textPicture({QStringLiteral("first picture")}, latinFont, 16, false);
        const QImage b = textPicture({QStringLiteral("第二张图片")}, chineseFont, 16, true);
        QList<QFuture<OcrResult>> futures;
        // All six readings are requested before any is waited for, so they queue up. Even numbers
        // get the English picture and odd ones the Chinese, which makes the language change each
        // time.
        for (int i = 0; i < 6; ++i)
            futures << OcrEngine::shared().recognize(i % 2 ? b : a);
        for (int i = 0; i < futures.size(); ++i) {
            // result() blocks until that reading is done. Each future is matched to its own
            // picture by index, so a mix-up between readings would show.
            const OcrResult r = futures[i].result();
            QVERIFY(r);
            QCOMPARE(r->text, i % 2 ? QStringLiteral("第二张图片") : QStringLiteral("first picture"));
        }
    }
};

// Drawing the pictures needs fonts, and Qt offers those only with a GUI application, so the
// variant without one would not do here.
QTEST_MAIN(TestOcrReading)
#include "tst_ocr_reading.moc"
