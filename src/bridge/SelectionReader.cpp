/*
 * Asks the backend for the active application's name, then for its text by the way the memo holds
 * for that name, or by both ways in turn while it holds none. The public methods lock the same
 * non-recursive mutex, so none of them may call another.
 */
#include "bridge/SelectionReader.h"

#include "platform/SelectionBackend.h"

namespace wl {

SelectionReader::SelectionReader(SelectionBackend &backend, int memoCapacity)
    : m_backend(backend)
    , m_memo(memoCapacity)
{
}

Result<QString> SelectionReader::read()
{
    std::lock_guard lock(m_lock);

    const Result<QString> app = m_backend.frontmostApplication();
    if (!app)
        return fail(app.error());

    auto byWay = [&](SelectionWay way) {
        return way == SelectionWay::Selection ? m_backend.readSelectedText(*app) : m_backend.copySelectedText(*app);
    };

    // A remembered way is the only one tried; its outcome stands, the memo stays as it is.
    if (const auto way = m_memo.use(*app))
        return byWay(*way);

    Result<QString> offered = byWay(SelectionWay::Selection);
    if (offered) {
        // An empty success ends the read without trying the keystroke, but it is not recorded, so
        // it does not settle the way for later reads.
        if (!offered->isEmpty())
            m_memo.record(*app, SelectionWay::Selection);
        return offered;
    }
    Result<QString> copied = byWay(SelectionWay::CopyKeystroke);
    if (copied && !copied->isEmpty())
        m_memo.record(*app, SelectionWay::CopyKeystroke);
    return copied;
}

std::optional<SelectionWay> SelectionReader::rememberedWay(const QString &app) const
{
    std::lock_guard lock(m_lock);
    return m_memo.peek(app);
}

int SelectionReader::rememberedCount() const
{
    std::lock_guard lock(m_lock);
    return m_memo.size();
}

Result<QString> SelectionReader::frontmostApplication()
{
    std::lock_guard lock(m_lock);
    return m_backend.frontmostApplication();
}

} // namespace wl
