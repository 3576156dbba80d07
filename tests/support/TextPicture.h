#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace wl::test {

// A picture of text as a screen shows it: `lines` in `family` at `pixelSize`, anti-aliased,
// dark on light (or light on dark), with a little room around it. With `size` given the
// picture has that size (the text from its top-left corner), else it fits the text.
QImage textPicture(const QStringList &lines, const QString &family, int pixelSize, bool dark, QSize size = QSize());

// The fonts Debian installs for the two scripts.
inline const QString latinFont = QStringLiteral("DejaVu Sans");
inline const QString chineseFont = QStringLiteral("Noto Sans CJK SC");

// Edit distance between two texts in code points, over the length of `expected` (0 when both
// are empty).
double characterErrorRate(const QString &expected, const QString &got);
int editDistance(const QString &a, const QString &b);

} // namespace wl::test
