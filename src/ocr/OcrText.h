#pragma once

#include <QString>

namespace wl {

// Tidies what the recogniser wrote: one "\n" per line break (never more than one blank line in
// a row, none at either end), no spaces at line ends, and Chinese joined without the spaces
// the recogniser puts between characters (a space stays between Latin words and between a
// Chinese character and a Latin word or number). Pure.
QString tidyRecognisedText(const QString &raw);

// True for the characters Chinese text is written in without spaces: Han ideographs, CJK
// punctuation, full-width forms and kana.
bool isCjkGlyph(char32_t cp);

} // namespace wl
