#pragma once

#include "bridge/MethodMemo.h"
#include "core/Result.h"

#include <QString>

#include <mutex>

namespace wl {

class SelectionBackend;

// Reads the frontmost application's selected text: the application's offered selection
// first, the copy keystroke for applications that offer none, and, once a way has produced a
// non-empty text for an application, only that way there from then on.
// Thread: read() blocks its caller and holds the memo's lock for the whole read, so
// concurrent reads run one after another. The backend must outlive the reader.
class SelectionReader
{
public:
    explicit SelectionReader(SelectionBackend &backend, int memoCapacity = 100);

    // The selected text, or the failure of the way that was tried last.
    Result<QString> read();
    // The name of the application whose window is active (the backend's), after any read
    // under way.
    Result<QString> frontmostApplication();

    // The way remembered for `app`, without counting as a use (for diagnostics and tests).
    std::optional<SelectionWay> rememberedWay(const QString &app) const;
    int rememberedCount() const;

private:
    SelectionBackend &m_backend;
    mutable std::mutex m_lock; // guards m_memo; held for a whole read()
    MethodMemo m_memo;
};

} // namespace wl
