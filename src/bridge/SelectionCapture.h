#pragma once

#include "bridge/SelectionReader.h"
#include "core/Result.h"

namespace wl {

class SelectionBackend;

// The host commands `copy` and `open_accessibility`.
// Thread: both block their caller (a worker thread). The backend must outlive this object.
class SelectionCapture
{
public:
    explicit SelectionCapture(SelectionBackend &backend);

    // What the lookup service takes of a text, in UTF-16 units.
    static constexpr qsizetype kServiceChars = 5000;
    // The longest text copy() answers: a little more than the service takes, cut on a
    // grapheme boundary, so that the caller can tell a longer selection (and say it was cut)
    // while nobody lays out, sends or logs megabytes of it.
    static constexpr qsizetype kMaxChars = kServiceChars + 64;

    // The frontmost application's selected text (at most kMaxChars), "" when none could be
    // read; fails only with "app is not trusted", and then touches nothing.
    Result<QString> copy();
    // Shows the permission page and returns when that is done.
    void openAccessibility();

    SelectionReader &reader() { return m_reader; }

private:
    SelectionBackend &m_backend;
    SelectionReader m_reader;
};

} // namespace wl
