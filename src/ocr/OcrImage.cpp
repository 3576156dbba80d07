/*
 * Turns a screen picture into a black-on-white page for the recogniser. `prepare` runs its steps
 * in a fixed order: size checks, grey conversion, the one-colour test, inversion of a dark ground,
 * measuring the line height, scaling, then thresholding into a page with a white margin. Inversion
 * comes before measuring and thresholding, so both can take the dark side as ink. The tone
 * histogram feeds the one-colour test, the ground test and Otsu's threshold; nothing is kept
 * between calls.
 */
#include "ocr/OcrImage.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace wl {

namespace {

constexpr double maxScale = 4.0;
// The prepared page stays under this many pixels, whatever the scale asks for.
constexpr qint64 maxPreparedPixels = 24'000'000;
constexpr int margin = 16;
// Tones closer than this (between the 0.5 % and 99.5 % points) count as one colour.
constexpr int minSpread = 40;

std::array<qint64, 256> histogram(const QImage &grey)
{
    std::array<qint64, 256> h{};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            ++h[row[x]];
    }
    return h;
}

// The smallest tone with at least the share `p` of the pixels at or below it. Of 1000 pixels, p =
// 0.005 asks for 5, so four stray black ones do not move the low end.
int percentile(const std::array<qint64, 256> &h, qint64 total, double p)
{
    const qint64 want = qint64(std::ceil(total * p));
    qint64 seen = 0;
    for (int v = 0; v < 256; ++v) {
        seen += h[v];
        if (seen >= std::max<qint64>(want, 1))
            return v;
    }
    return 255;
}

// Tries the splits into tones 0..t and the rest, and keeps the one with the largest between-class
// variance, wB * wF * (mB - mF)². The returned tone belongs to the dark class, hence `<=
// threshold` for dark ink in the callers. Tones 50 and 200 alone give 50: the splits up to 199
// score the same, and the strict `>` keeps the first. With a single tone one class is always empty
// and 128 stays.
int otsu(const std::array<qint64, 256> &h)
{
    qint64 total = 0;
    double sum = 0;
    for (int v = 0; v < 256; ++v) {
        total += h[v];
        sum += double(v) * h[v];
    }
    double sumB = 0, best = -1;
    qint64 wB = 0;
    int threshold = 128;
    for (int t = 0; t < 256; ++t) {
        wB += h[t];
        if (wB == 0)
            continue;
        const qint64 wF = total - wB;
        if (wF == 0)
            break;
        sumB += double(t) * h[t];
        const double mB = sumB / wB, mF = (sum - sumB) / wF;
        const double between = double(wB) * double(wF) * (mB - mF) * (mB - mF);
        if (between > best) {
            best = between;
            threshold = t;
        }
    }
    return threshold;
}

} // namespace

QImage OcrImage::grey(const QImage &source)
{
    // Shares the caller's pixels; QImage copies them once `prepare` inverts its own image, so the
    // source stays as it was.
    if (source.format() == QImage::Format_Grayscale8)
        return source;
    if (source.hasAlphaChannel()) {
        // Transparent parts read as the white of a page.
        QImage flat(source.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, source);
        p.end();
        return flat.convertToFormat(QImage::Format_Grayscale8);
    }
    return source.convertToFormat(QImage::Format_Grayscale8);
}

bool OcrImage::darkGround(const QImage &grey)
{
    // The ground is the tone most pixels share; text covers far less of a region than it.
    const auto h = histogram(grey);
    // Bins of 16 tones, so a ground spread over neighbouring shades still adds up. Bins 0–7 are
    // tones 0–127; on a tie max_element returns the first, darker bin.
    std::array<qint64, 16> bins{};
    for (int v = 0; v < 256; ++v)
        bins[v / 16] += h[v];
    const auto mode = std::max_element(bins.begin(), bins.end()) - bins.begin();
    return mode < 8;
}

int OcrImage::otsuThreshold(const QImage &grey)
{
    return otsu(histogram(grey));
}

int OcrImage::lineHeight(const QImage &grey, bool inverted)
{
    const int threshold = otsuThreshold(grey);
    // A row holds ink when a few of its pixels are on the text's side of the threshold.
    const int minInk = std::max(1, grey.width() / 400);
    std::vector<int> heights;
    int run = 0;
    // Goes one step past the last row: that step has no ink and so closes a run touching the
    // bottom edge.
    for (int y = 0; y <= grey.height(); ++y) {
        int ink = 0;
        if (y < grey.height()) {
            const uchar *row = grey.constScanLine(y);
            for (int x = 0; x < grey.width(); ++x)
                if (inverted ? row[x] > threshold : row[x] <= threshold)
                    ++ink;
        }
        if (ink >= minInk) {
            ++run;
        } else {
            // Runs of one or two rows, such as a thin rule, do not count as text lines.
            if (run >= 3)
                heights.push_back(run);
            run = 0;
        }
    }
    if (heights.empty())
        return 0;
    // Only the middle element has to be in place. An even count gives the upper of the two middle
    // ones: 10, 12, 30, 40 gives 30.
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2];
}

Result<OcrPage> OcrImage::prepare(const QImage &source, OcrImageFault *fault, int targetLineHeight)
{
    const auto failWith = [fault](OcrImageFault f, const char *why) {
        if (fault)
            *fault = f;
        return fail(QString::fromLatin1(why));
    };
    if (source.isNull() || source.width() < minSide || source.height() < minSide)
        return failWith(OcrImageFault::TooSmall, "the image is too small to hold text");
    // Widened before multiplying, as the product of two int sides can overflow.
    if (qint64(source.width()) * source.height() > maxPixels)
        return failWith(OcrImageFault::TooLarge, "the image is too large to read");

    QImage g = grey(source);
    const auto h = histogram(g);
    const qint64 total = qint64(g.width()) * g.height();
    // A speck under half a per cent of the pixels falls outside both points and does not count as
    // writing.
    if (percentile(h, total, 0.995) - percentile(h, total, 0.005) < minSpread)
        return failWith(OcrImageFault::Uniform, "the image holds no text (it is one colour)");

    OcrPage page;
    page.lineHeightTarget = targetLineHeight;
    page.inverted = darkGround(g);
    if (page.inverted)
        g.invertPixels();

    const int line = lineHeight(g, false);
    // A 12 px line aimed at 48 gives 4.0; an 8 px line asks for 6.0 and is held to `maxScale`.
    // Text already taller than the target is not shrunk. Without a measured line the page is
    // doubled.
    double scale = line > 0 ? double(targetLineHeight) / line : 2.0;
    scale = std::clamp(scale, 1.0, maxScale);
    // Pixels grow with the square of the scale, hence the root: a picture of 6 million pixels can
    // at most double.
    const double room = std::sqrt(double(maxPreparedPixels) / double(total));
    scale = std::max(1.0, std::min(scale, room));
    if (scale > 1.01)
        g = g.scaled(qRound(g.width() * scale), qRound(g.height() * scale), Qt::IgnoreAspectRatio,
                     Qt::SmoothTransformation);
    else
        scale = 1.0;
    page.scale = scale;

    // Computed afresh, since smooth scaling creates tones between ink and ground that the unscaled
    // image did not have.
    const int threshold = otsuThreshold(g);
    QImage out(g.width() + 2 * margin, g.height() + 2 * margin, QImage::Format_Grayscale8);
    out.fill(255);
    for (int y = 0; y < g.height(); ++y) {
        const uchar *in = g.constScanLine(y);
        uchar *o = out.scanLine(y + margin) + margin;
        for (int x = 0; x < g.width(); ++x)
            o[x] = in[x] <= threshold ? 0 : 255;
    }
    page.image = out;
    return page;
}

} // namespace wl
