#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace wl {

// Spelling correction by shared deletions: the dictionary stores every frequent word under
// itself and under each of its single-letter deletions; a typed word is looked up under its
// own deletions (up to two letters) and the words found are ranked by typingDistance.

// Words eligible for correction: 2 to 24 ASCII letters, lower case.
bool isCorrectable(QStringView word);

// The word itself followed by each distinct single-letter deletion, in order of position.
QStringList spellingDeletes(QStringView word);

// The word itself and its distinct deletions of one and of two letters (when `twoLetters`).
QStringList queryDeletes(QStringView word, bool twoLetters);

// Cost of turning `typed` into `word` (optimal string alignment): insertion and deletion 1,
// substitution 1 or 0.6 between keys that touch on a QWERTY keyboard, adjacent
// transposition 0.7.
double typingDistance(QStringView typed, QStringView word);

} // namespace wl
