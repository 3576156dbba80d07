#pragma once

#include "core/ChineseScript.h"

#include <QString>
#include <QStringView>

namespace wl {

// The form under which a headword is stored and looked up: typographic apostrophes made
// plain, every run of white space one space, no space at either end, lower case.
// The dictionary compiler and the engine both use it, so a key written by one is found by
// the other.
QString lookupKey(QStringView text);

// The pinyin of a Chinese word as people type it without tones: lower-case letters only,
// syllables run together, ü written v ("Zhong1 guo2" and "zhōng guó" give "zhongguo",
// "lu:4" and "lǜ" give "lv"). Spaces, apostrophes, tone numbers and tone marks are dropped.
// Empty when the text holds anything else (a letter outside a-z, a digit above 5, ...).
QString pinyinKey(QStringView text);

// containsHan() and isHan(): core/ChineseScript.h.

} // namespace wl
