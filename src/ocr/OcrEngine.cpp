#include "ocr/OcrEngine.h"

#include "core/ChineseScript.h"
#include "ocr/OcrImage.h"
#include "ocr/OcrText.h"

#include <QMutexLocker>
#include <QtConcurrent/QtConcurrentRun>

#include "ocr/TesseractLibrary.h"

namespace wl {

namespace {

// In Auto mode an English reading this sure of itself is kept without asking the Chinese
// model: clean English text reads at 92 and more (mean and weakest word), Chinese read with the
// English model at most 82 on the mean with its weakest word under 80.
constexpr int englishKeepMean = 88;
constexpr int englishKeepWeakest = 60;

// A reading holds Chinese when Han characters make up a tenth of it or more (a stray one in a
// misread English line does not count).
bool looksChinese(const QString &text)
{
    int han = 0, all = 0;
    for (const char32_t cp : text.toUcs4()) {
        if (QChar::isSpace(cp))
            continue;
        ++all;
        han += isHan(cp) ? 1 : 0;
    }
    return han > 0 && han * 10 >= all;
}

} // namespace

struct OcrEngine::Model {
    explicit Model(const TesseractLibrary &library)
        : lib(library)
        , api(lib.create())
    {
    }
    ~Model() { lib.destroy(api); }
    Model(const Model &) = delete;
    Model &operator=(const Model &) = delete;

    const TesseractLibrary &lib;
    TessBaseAPI *api;
};

bool parseOcrLanguage(const QString &name, OcrLanguage *out)
{
    if (name == QLatin1String("auto"))
        *out = OcrLanguage::Auto;
    else if (name == QLatin1String("eng"))
        *out = OcrLanguage::English;
    else if (name == QLatin1String("chi_sim"))
        *out = OcrLanguage::Chinese;
    else
        return false;
    return true;
}

OcrEngine::OcrEngine()
{
    // One reading at a time; the thread is started on the first reading and then kept.
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(-1);
}

OcrEngine::~OcrEngine()
{
    m_worker.waitForDone();
}

OcrEngine &OcrEngine::shared()
{
    static OcrEngine engine;
    return engine;
}

bool OcrEngine::loaded() const
{
    QMutexLocker lock(&m_mutex);
    return m_english || m_chinese;
}

std::expected<OcrEngine::Model *, OcrFailure> OcrEngine::model(OcrLanguage language)
{
    std::unique_ptr<Model> &slot = language == OcrLanguage::English ? m_english : m_chinese;
    if (slot)
        return slot.get();
    // The Chinese model alone reads the Latin words and numbers in Chinese text better than
    // with the English one beside it, which takes over whole Chinese words.
    const char *languages = language == OcrLanguage::English ? "eng" : "chi_sim";
    QString why;
    const TesseractLibrary *lib = TesseractLibrary::get(&why);
    if (!lib)
        return std::unexpected(OcrFailure{OcrFailure::NoModel, why});
    auto m = std::make_unique<Model>(*lib);
    // The models from the system's tessdata folder (TESSDATA_PREFIX when set).
    if (!m->api || lib->init(m->api, nullptr, languages, tesseract::OEM_LSTM_ONLY) != 0)
        return std::unexpected(OcrFailure{
            OcrFailure::NoModel,
            QStringLiteral("the text recognition model \"%1\" is not installed").arg(QLatin1String(languages))});
    // One block of lines, in reading order: a short last line or a lone word is kept.
    lib->setPageSegMode(m->api, tesseract::PSM_SINGLE_BLOCK);
    lib->setVariable(m->api, "debug_file", "/dev/null");
    slot = std::move(m);
    return slot.get();
}

OcrResult OcrEngine::read(Model &m, const QImage &page, OcrLanguage language)
{
    const TesseractLibrary &lib = m.lib;
    lib.setImage(m.api, page.constBits(), page.width(), page.height(), 1, int(page.bytesPerLine()));
    // Screen text upscaled to print size.
    lib.setSourceResolution(m.api, 300);
    if (lib.recognize(m.api, nullptr) != 0) {
        lib.clear(m.api);
        return std::unexpected(OcrFailure{OcrFailure::Failed, QStringLiteral("text recognition failed")});
    }
    char *raw = lib.utf8Text(m.api);
    OcrOutcome out;
    out.text = tidyRecognisedText(QString::fromUtf8(raw ? raw : ""));
    lib.deleteText(raw);
    out.confidence = lib.meanTextConf(m.api);
    int *words = lib.allWordConfidences(m.api);
    out.weakestWord = 100;
    for (int i = 0; words && words[i] >= 0; ++i)
        out.weakestWord = std::min(out.weakestWord, words[i]);
    lib.deleteIntArray(words);
    out.language = language;
    lib.clear(m.api);
    return out;
}

OcrResult OcrEngine::recognizeNow(const QImage &image, OcrLanguage language)
{
    // The bad-input checks, once, before anything is loaded.
    OcrImageFault fault{};
    Result<OcrPage> first = OcrImage::prepare(
        image, &fault, language == OcrLanguage::Chinese ? OcrImage::chineseLineHeight : OcrImage::englishLineHeight);
    if (!first) {
        const OcrFailure::Kind kind = fault == OcrImageFault::TooSmall ? OcrFailure::TooSmall
            : fault == OcrImageFault::TooLarge                         ? OcrFailure::TooLarge
                                                                       : OcrFailure::Uniform;
        return std::unexpected(OcrFailure{kind, first.error()});
    }

    QMutexLocker lock(&m_mutex);
    // The recogniser's inner loops run on a few threads; on a busy machine fewer of them (as
    // many as there are idle cores) finish sooner than all of them spinning for a core.
    if (const TesseractLibrary *lib = TesseractLibrary::get(); lib && lib->setDynamicThreads)
        lib->setDynamicThreads(1);

    // Each model reads the page prepared at its own scale.
    const auto readWith = [&](OcrLanguage model) -> OcrResult {
        const std::expected<Model *, OcrFailure> m = this->model(model);
        if (!m)
            return std::unexpected(m.error());
        const int height = model == OcrLanguage::English ? OcrImage::englishLineHeight : OcrImage::chineseLineHeight;
        Result<OcrPage> page =
            first && first->lineHeightTarget == height ? first : OcrImage::prepare(image, nullptr, height);
        if (!page)
            return std::unexpected(OcrFailure{OcrFailure::Failed, page.error()});
        return read(**m, page->image, model);
    };
    if (language != OcrLanguage::Auto)
        return readWith(language);

    // Auto: the model that read the last region goes first; a user tends to read one language
    // for a while, so most regions are read once.
    if (m_lastAuto == OcrLanguage::Chinese) {
        OcrResult chinese = readWith(OcrLanguage::Chinese);
        if (!chinese || looksChinese(chinese->text))
            return chinese;
        m_lastAuto = OcrLanguage::English;
        return readWith(OcrLanguage::English);
    }
    OcrResult english = readWith(OcrLanguage::English);
    if (!english || (english->confidence >= englishKeepMean && english->weakestWord >= englishKeepWeakest))
        return english;
    OcrResult chinese = readWith(OcrLanguage::Chinese);
    if (!chinese)
        return chinese;
    // Without Chinese in it the region was English after all, only hard to read: the English
    // model keeps its word spaces.
    if (!looksChinese(chinese->text))
        return english;
    m_lastAuto = OcrLanguage::Chinese;
    return chinese;
}

QFuture<OcrResult> OcrEngine::recognize(QImage image, OcrLanguage language)
{
    return QtConcurrent::run(&m_worker,
                             [this, image = std::move(image), language] { return recognizeNow(image, language); });
}

void OcrEngine::warmUp()
{
    (void)QtConcurrent::run(&m_worker, [this] {
        QMutexLocker lock(&m_mutex);
        (void)model(OcrLanguage::English);
        (void)model(OcrLanguage::Chinese);
    });
}

} // namespace wl
