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

    // The frontmost application's selected text, "" when none could be read; fails only with
    // "app is not trusted", and then touches nothing.
    Result<QString> copy();
    // Shows the permission page and returns when that is done.
    void openAccessibility();

    SelectionReader &reader() { return m_reader; }

private:
    SelectionBackend &m_backend;
    SelectionReader m_reader;
};

} // namespace wl
