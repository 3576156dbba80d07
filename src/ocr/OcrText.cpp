/*
 * Cleans the recogniser's text line by line. `tidyRecognisedText` brings line breaks to one form,
 * passes each line through `tidyLine` and joins the results, keeping a run of blank lines between
 * text as a single one. `tidyLine` decides on each run of spaces by the characters on its two
 * sides, which `isCjkGlyph` classifies.
 */
#include "ocr/OcrText.h"

#include "core/ChineseScript.h"

#include <QStringList>

namespace wl {

namespace {

// Joins a surrogate pair, since Han characters beyond U+FFFF take two QChars and half of one would
// not be recognised. 0 means the edge of the line.
char32_t codePointBefore(const QString &s, qsizetype end)
{
    if (end <= 0)
        return 0;
    if (end >= 2 && s[end - 1].isLowSurrogate() && s[end - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(s[end - 2], s[end - 1]);
    return s[end - 1].unicode();
}

char32_t codePointAt(const QString &s, qsizetype at)
{
    if (at >= s.size())
        return 0;
    if (s[at].isHighSurrogate() && at + 1 < s.size() && s[at + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(s[at], s[at + 1]);
    return s[at].unicode();
}

QString tidyLine(const QString &line)
{
    QString out;
    out.reserve(line.size());
    qsizetype i = 0;
    while (i < line.size()) {
        const QChar c = line[i];
        if (c != u' ' && c != u'\t') {
            out.append(c);
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < line.size() && (line[end] == u' ' || line[end] == u'\t'))
            ++end;
        // The left neighbour comes from the output, the right one from the input just past the
        // run.
        const char32_t before = codePointBefore(out, out.size());
        const char32_t after = codePointAt(line, end);
        // Spaces at either end go; between two Chinese glyphs they were never written.
        if (before != 0 && after != 0 && !(isCjkGlyph(before) && isCjkGlyph(after)))
            out.append(u' ');
        i = end;
    }
    return out;
}

} // namespace

bool isCjkGlyph(char32_t cp)
{
    return isHan(cp) || (cp >= 0x3000 && cp <= 0x303F) // CJK symbols and punctuation
        || (cp >= 0x3040 && cp <= 0x30FF)              // kana
        || (cp >= 0xFF00 && cp <= 0xFFEF)              // full-width forms
        || (cp >= 0xFE30 && cp <= 0xFE4F)              // CJK compatibility forms
        || cp == 0x2014 || cp == 0x2026 || cp == 0x201C || cp == 0x201D || cp == 0x2018 || cp == 0x2019;
}

QString tidyRecognisedText(const QString &raw)
{
    QString text = raw;
    // The pair goes first; otherwise each "\r\n" would become two breaks and leave a blank line
    // behind.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n').replace(u'\f', u'\n');
    const QStringList lines = text.split(u'\n');
    QStringList kept;
    bool blank = false;
    for (const QString &line : lines) {
        const QString t = tidyLine(line);
        if (t.isEmpty()) {
            // Blank lines are only noted here and written once more text follows, so none appear
            // at either end: "a\n\n\nb" becomes "a\n\nb".
            blank = !kept.isEmpty();
            continue;
        }
        if (blank)
            kept.append(QString());
        blank = false;
        kept.append(t);
    }
    return kept.join(u'\n');
}

} // namespace wl
