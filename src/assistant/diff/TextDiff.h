#pragma once

#include "assistant/diff/DiffSegment.h"

#include <QString>

namespace wl {

struct CharDiffOptions {
    // Tokens are equal when their full Unicode lower-case forms are equal.
    bool ignoreCase = false;
};

// What changed from `oldText` to `newText`, as runs of common, removed and added text. Pure
// functions: any thread, no state, never fail. Reading the result in order, common + removed
// values give the old text and common + added values give the new text, except where
// equality is loose: a common segment always carries the new text's tokens.

// Character diff: one token per UTF-16 code unit.
DiffSegments diffChars(const QString &oldText, const QString &newText, CharDiffOptions options = {});

// Word diff over wordTokens(); tokens made of whitespace only are all equal to each other (a
// line break equals a space, two spaces equal one), and a trailing added or removed run of
// whitespace is folded into the segment before it.
DiffSegments diffWords(const QString &oldText, const QString &newText);

} // namespace wl
