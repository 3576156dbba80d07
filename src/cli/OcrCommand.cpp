/*
 * Reads the text in one image and prints it. The arguments give a path and a language, the image
 * is loaded whole into memory from a file or from the input device and decoded, and the shared
 * engine then recognises it before the call returns. Bad arguments give status 2 with the usage
 * text, while a failure to load or recognise gives status 1 with its message alone.
 */
#include "cli/OcrCommand.h"

#include "core/Result.h"
#include "ocr/OcrEngine.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace wl {

namespace {

const char kUsage[] =
    "usage: wordlark-cli ocr IMAGE [--lang auto|eng|chi_sim]   (IMAGE: a PNG or JPEG file, - for stdin)\n";

// Standard input holds at most this much: a picture of a few screens.
constexpr qint64 maxInputBytes = 256ll * 1024 * 1024;

struct OcrRequest {
    QString path;
    OcrLanguage language = OcrLanguage::Auto;
};

// Both spellings, `--lang eng` and `--lang=eng`, leave their value in `lang` and share the check
// at the end of the loop; paths skip it by `continue`.
Result<OcrRequest> parseArgs(const QStringList &args)
{
    OcrRequest req;
    QStringList paths;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        QString lang;
        if (a == QLatin1String("--lang")) {
            if (i + 1 >= args.size())
                return fail(QStringLiteral("--lang needs a value: auto, eng or chi_sim"));
            lang = args.at(++i);
        } else if (a.startsWith(QLatin1String("--lang="))) {
            // "--lang=" is 7 characters long, so "--lang=eng" leaves "eng".
            lang = a.mid(7);
        } else if (a.startsWith(QLatin1Char('-')) && a != QLatin1String("-")) {
            // A lone "-" is a path, meaning standard input. As "--" is refused here too, a file
            // whose name starts with a dash has to be given as ./-name.
            return fail(QStringLiteral("unknown option %1").arg(a));
        } else {
            paths << a;
            continue;
        }
        if (!parseOcrLanguage(lang, &req.language))
            return fail(QStringLiteral("unknown language %1 (auto, eng or chi_sim)").arg(lang));
    }
    if (paths.size() != 1)
        return fail(QStringLiteral("expected one image, got %1").arg(paths.size()));
    req.path = paths.first();
    return req;
}

Result<QImage> readImage(const QString &path, QIODevice &input)
{
    QByteArray data;
    QString name = path;
    if (path == QLatin1String("-")) {
        name = QStringLiteral("standard input");
        if (!input.isOpen() && !input.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read standard input"));
        // Asking for one byte beyond the limit tells an input of exactly 256 MiB, which is
        // accepted, from a longer one, without reading the rest.
        data = input.read(maxInputBytes + 1);
        if (data.size() > maxInputBytes)
            return fail(QStringLiteral("standard input holds more than %1 MiB").arg(maxInputBytes >> 20));
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
        data = file.readAll();
    }
    // The buffer works on `data` in place, so `data` must outlive both the buffer and the reader.
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Asked before decoding, so that unrecognised data and a damaged picture get different
    // messages, the second one naming the format.
    const QByteArray format = reader.format();
    if (format.isEmpty())
        return fail(QStringLiteral("%1 is not a PNG or JPEG image").arg(name));
    QImage image = reader.read();
    if (image.isNull())
        return fail(QStringLiteral("cannot read the %1 image in %2: %3")
                        .arg(QString::fromLatin1(format).toUpper(), name, reader.errorString()));
    return image;
}

} // namespace

int runOcrCommand(const QStringList &args, QIODevice &input, QTextStream &out, QTextStream &err)
{
    const Result<OcrRequest> req = parseArgs(args);
    if (!req) {
        err << "wordlark-cli ocr: " << req.error() << '\n' << kUsage;
        return 2;
    }
    const Result<QImage> image = readImage(req->path, input);
    if (!image) {
        err << "wordlark-cli ocr: " << image.error() << '\n';
        return 1;
    }
    const OcrResult read = OcrEngine::shared().recognizeNow(*image, req->language);
    if (!read) {
        err << "wordlark-cli ocr: " << read.error().message << '\n';
        return 1;
    }
    if (!read->text.isEmpty())
        out << read->text << '\n';
    return 0;
}

int runOcrCommand(const QStringList &args)
{
    // Opened even when the path names a file; it is then not read. A failed open can be ignored
    // here because readImage() checks the device when the path is "-".
    QFile in;
    (void)in.open(stdin, QIODevice::ReadOnly);
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    return runOcrCommand(args, in, out, err);
}

} // namespace wl
