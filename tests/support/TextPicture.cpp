/*
 * Draws text into an image for tests that need a picture of known text, and scores a text read
 * back against the expected one. The score is the Levenshtein distance, computed on code points,
 * divided by the expected length.
 */
#include "support/TextPicture.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace wl::test {

QImage textPicture(const QStringList &lines, const QString &family, int pixelSize, bool dark, QSize size)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setHintingPreference(QFont::PreferDefaultHinting);
    const QFontMetrics fm(font);
    const int pad = std::max(8, pixelSize / 2);
    const int lineStep = qRound(fm.height() * 1.25);
    // The default QSize() is invalid and means fit to the text: two lines with a step of 25 and a
    // pad of 8 give a height of 66.
    if (!size.isValid()) {
        int width = 0;
        for (const QString &l : lines)
            width = std::max(width, fm.horizontalAdvance(l));
        size = QSize(width + 2 * pad, lineStep * int(lines.size()) + 2 * pad);
    }
    QImage image(size, QImage::Format_RGB32);
    image.fill(dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(Qt::white));
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(dark ? QColor(0xe6, 0xe6, 0xe6) : QColor(0x1a, 0x1a, 0x1a));
    // drawText takes the baseline, so the ascent is added to keep the first line's top at the pad.
    int y = pad + fm.ascent();
    for (const QString &l : lines) {
        p.drawText(pad, y, l);
        y += lineStep;
    }
    return image;
}

int editDistance(const QString &a, const QString &b)
{
    const QList<uint> x = a.toUcs4(), y = b.toUcs4();
    // Two rows of the distance table are enough, as each cell needs just its left, upper and
    // upper-left neighbours.
    std::vector<int> prev(y.size() + 1), cur(y.size() + 1);
    for (qsizetype j = 0; j <= y.size(); ++j)
        prev[j] = int(j);
    for (qsizetype i = 1; i <= x.size(); ++i) {
        cur[0] = int(i);
        for (qsizetype j = 1; j <= y.size(); ++j)
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1)});
        std::swap(prev, cur);
    }
    // The last swap left the finished row in prev; with an empty `a` it is still the initial row,
    // so the result is the length of `b`.
    return prev[y.size()];
}

double characterErrorRate(const QString &expected, const QString &got)
{
    const qsizetype n = expected.toUcs4().size();
    // Avoids dividing by zero. Otherwise the rate may exceed 1: expected "a", got "abc" gives 2.0.
    if (n == 0)
        return got.isEmpty() ? 0.0 : 1.0;
    return double(editDistance(expected, got)) / double(n);
}

} // namespace wl::test
