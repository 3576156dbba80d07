#pragma once

#include "core/Result.h"

#include <QImage>

namespace wl {

// Why an image cannot be read; the caller words the message.
enum class OcrImageFault {
    TooSmall, // under minSide pixels on a side: no character fits
    TooLarge, // over maxPixels pixels
    Uniform,  // one colour (within a small spread): nothing written on it
};

// A picture made ready for the recogniser: dark text on a white ground, 8-bit grey holding
// only black and white, upscaled so screen-sized text reaches the size the models read best,
// with a white margin around it.
struct OcrPage {
    QImage image;             // Format_Grayscale8
    double scale = 1.0;       // prepared size / source size
    bool inverted = false;    // the source was light text on a dark ground
    int lineHeightTarget = 0; // the line height it was prepared for
};

// Turns a screen picture (any format, any size) into what the recogniser reads.
// Pure and thread-safe.
class OcrImage
{
public:
    static constexpr int minSide = 6;
    static constexpr qint64 maxPixels = 40'000'000;

    // The line height (ink rows of a text line) the prepared page aims at: the English model
    // reads well from about 32 px, the Chinese one needs more for its denser glyphs.
    static constexpr int englishLineHeight = 32;
    static constexpr int chineseLineHeight = 48;

    static Result<OcrPage> prepare(const QImage &source, OcrImageFault *fault = nullptr,
                                   int targetLineHeight = chineseLineHeight);

    // The pieces, for tests.
    static QImage grey(const QImage &source);
    // True when the ground (the most common tone) is darker than the middle.
    static bool darkGround(const QImage &grey);
    // Median height of the text lines (rows of ink between blank rows), in pixels; 0 if none.
    static int lineHeight(const QImage &grey, bool inverted);
    // The threshold between ink and ground by Otsu's method.
    static int otsuThreshold(const QImage &grey);
};

} // namespace wl
