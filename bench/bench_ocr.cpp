// Reading text in pictures, offline:
//  1. the engine warm, in process: 600x120 regions of 16 px text (English, Chinese, mixed;
//     light and dark), median and 90th percentile per reading;
//  2. `wordlark-cli ocr` against the `tesseract` command on the same images and languages
//     (each a fresh process: models loaded every time), median wall time per image.
// Run: build/bench/bench_ocr [ROUNDS]   (QT_QPA_PLATFORM=offscreen is set when unset)
#include "ocr/OcrEngine.h"
#include "support/TextPicture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace wl;
using namespace wl::test;

namespace {

struct Picture {
    QString name;
    QImage image;
    QString lang; // as both programs spell it
};

// Builds six pictures, three texts in a light and then a dark theme, all 600x120 so that their
// times compare. The order matters to the caller, which takes the first one, english-light, for
// the reading that includes model loading. The language stored here is passed on only in the
// command comparison; the warm readings leave it to the engine.
QList<Picture> pictures()
{
    const QSize region(600, 120);
    QList<Picture> out;
    for (bool dark : {false, true}) {
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        out.append({QStringLiteral("english-") + theme,
                    textPicture({QStringLiteral("The quick brown fox jumps over the lazy dog."),
                                 QStringLiteral("Pack my box with five dozen liquor jugs."), QStringLiteral("The end")},
                                latinFont, 16, dark, region),
                    QStringLiteral("eng")});
        out.append({QStringLiteral("chinese-") + theme,
                    textPicture({QStringLiteral("今天天气很好，我们去公园散步吧。"),
                                 QStringLiteral("机器翻译可以帮助我们理解外语文章"), QStringLiteral("你好")},
                                chineseFont, 16, dark, region),
                    QStringLiteral("chi_sim")});
        out.append(
            {QStringLiteral("mixed-") + theme,
             textPicture({QStringLiteral("我每天用 Linux 写代码"), QStringLiteral("这个 API 返回 JSON 格式的数据")},
                         chineseFont, 16, dark, region),
             QStringLiteral("chi_sim")});
    }
    return out;
}

// Takes its own copy, so sorting leaves the caller's list in measuring order. An even count gives
// the upper of the two middle values: four times yield index 2, the third smallest. An empty list
// gives 0.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// With the default 15 rounds the index is 15 * 9 / 10 = 13, the second slowest reading; below 10
// rounds it is the slowest.
double p90(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[std::min<qsizetype>(v.size() - 1, v.size() * 9 / 10)];
}

double runMs(const QString &program, const QStringList &args)
{
    QProcess p;
    // Error messages usually go to stderr; merging the channels lets the single readAll() below
    // report them too.
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    p.waitForFinished(60000);
    // Read before the output is collected and printed, so only starting, running and waiting for
    // the process count.
    const double ms = t.nsecsElapsed() / 1e6;
    if (p.exitCode() != 0)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAll().constData());
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to happen before QGuiApplication is constructed, because that is when Qt picks its
    // platform plugin. A value from the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Text that is not a number makes atoi return 0, which is raised to 1, so each list of times
    // has an entry.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    const QList<Picture> set = pictures();

    // 1. Warm, in process, language chosen automatically.
    std::printf("warm in-process reading, 600x120, 16 px, auto language (%d rounds)\n", rounds);
    // Timed apart from the rounds below, so the cost of loading models does not distort their
    // medians.
    QElapsedTimer first;
    first.start();
    (void)OcrEngine::shared().recognizeNow(set.first().image);
    std::printf("  first reading, models loading included: %.0f ms\n", first.nsecsElapsed() / 1e6);
    for (const Picture &p : set) {
        QList<double> times;
        QString text;
        for (int i = 0; i < rounds; ++i) {
            QElapsedTimer t;
            t.start();
            const OcrResult r = OcrEngine::shared().recognizeNow(p.image);
            times.append(t.nsecsElapsed() / 1e6);
            // Keeps the last round's text, or the error message in its place, so a failed reading
            // shows in the printed row.
            text = r ? r->text : r.error().message;
        }
        std::printf("  %-14s median %6.1f ms  p90 %6.1f ms  -> %s\n", qPrintable(p.name), median(times), p90(times),
                    qPrintable(QString(text).replace(u'\n', QStringLiteral(" / "))));
    }

    // 2. The command line against the tesseract command, one process per image.
    const QString tesseract = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    // Relative to the benchmark's own directory, not the working directory, so it relies on the
    // layout of the build tree.
    const QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/wordlark-cli");
    if (tesseract.isEmpty()) {
        std::printf("no tesseract command: the comparison is skipped\n");
        return 0;
    }
    QTemporaryDir dir;
    std::printf("\none process per image (models loaded each time), median of %d, wall time\n", rounds);
    std::printf("  %-14s %12s %12s\n", "image", "wordlark-cli", "tesseract");
    double sumCli = 0, sumTess = 0;
    for (const Picture &p : set) {
        const QString file = dir.filePath(p.name + QStringLiteral(".png"));
        // Written once, before the clock runs. PNG is lossless, so both programs read the same
        // pixels that the warm readings used.
        p.image.save(file);
        QList<double> a, b;
        // The two programs take turns within a round, so a slow spell of the machine affects both.
        for (int i = 0; i < rounds; ++i) {
            a.append(runMs(cli, {QStringLiteral("ocr"), file, QStringLiteral("--lang"), p.lang}));
            b.append(runMs(tesseract,
                           {file, QStringLiteral("-"), QStringLiteral("-l"), p.lang, QStringLiteral("--psm"),
                            QStringLiteral("6")}));
        }
        // Adds up medians, so one slow run of a picture hardly moves the total.
        sumCli += median(a);
        sumTess += median(b);
        std::printf("  %-14s %9.0f ms %9.0f ms\n", qPrintable(p.name), median(a), median(b));
    }
    std::printf("  %-14s %9.0f ms %9.0f ms\n", "sum", sumCli, sumTess);
    return 0;
}
