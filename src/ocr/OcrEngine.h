#pragma once

#include "core/Result.h"

#include <QFuture>
#include <QImage>
#include <QMutex>
#include <QString>
#include <QThreadPool>

#include <expected>
#include <memory>

namespace wl {

enum class OcrLanguage {
    Auto,    // English, or Chinese with English, whichever the region holds
    English, // the "eng" model
    Chinese, // the "chi_sim" model (it reads the Latin words and digits among Chinese too)
};

// "auto", "eng", "chi_sim" (as the command line spells them); false for anything else.
bool parseOcrLanguage(const QString &name, OcrLanguage *out);

// Why a reading failed; `message` says it in English (the command line prints it), the app
// words its own notice by `kind`.
struct OcrFailure {
    enum Kind { TooSmall, TooLarge, Uniform, NoModel, Failed };
    Kind kind = Failed;
    QString message;
};

struct OcrOutcome {
    QString text;                                // tidied: see tidyRecognisedText
    OcrLanguage language = OcrLanguage::English; // the model whose reading was kept
    int confidence = 0;                          // the recogniser's mean word confidence, 0–100
    int weakestWord = 0;                         // the confidence of its least sure word
};

using OcrResult = std::expected<OcrOutcome, OcrFailure>;

// Offline text recognition, in process. The models are loaded on the first call (nothing is
// allocated before it) and kept for the life of the engine, so later calls pay only for the
// reading itself. Every reading runs on the engine's one worker thread, one at a time.
//
// Auto: the region is read with the English model and a confident reading is kept; anything
// else is read again with the Chinese model, whose reading is kept when it holds Chinese (the
// English one otherwise). Once a region was Chinese, the next is read with the Chinese model
// first, and again with the English one only when it holds no Chinese.
// Thread: every method may be called from any thread.
class OcrEngine
{
public:
    OcrEngine();
    ~OcrEngine();
    OcrEngine(const OcrEngine &) = delete;
    OcrEngine &operator=(const OcrEngine &) = delete;

    // The engine of the process, created on first use.
    static OcrEngine &shared();

    // Reads `image` on the worker thread. Fails with a message for an image that holds no
    // text to read (too small, too large, one colour) or when a model cannot be loaded.
    QFuture<OcrResult> recognize(QImage image, OcrLanguage language = OcrLanguage::Auto);
    // The same, on the calling thread (the command line has nothing else to do meanwhile).
    OcrResult recognizeNow(const QImage &image, OcrLanguage language = OcrLanguage::Auto);

    // Loads the models now (on the worker thread), so the first reading is quick.
    void warmUp();
    // Whether the models have been loaded.
    bool loaded() const;

private:
    struct Model;
    std::expected<Model *, OcrFailure> model(OcrLanguage language);
    OcrResult read(Model &model, const QImage &page, OcrLanguage language);

    mutable QMutex m_mutex; // held for a whole reading; guards the models
    std::unique_ptr<Model> m_english;
    std::unique_ptr<Model> m_chinese;
    OcrLanguage m_lastAuto = OcrLanguage::English; // the model of the last Auto reading
    QThreadPool m_worker;
};

} // namespace wl
