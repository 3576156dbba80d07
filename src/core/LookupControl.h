#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace wl {

// What the caller of one lookup can do while it runs, shared by the caller and everyone who
// works on the answer (engine, AI service, provider client):
//  - give it up: cancel() runs every cancel hook once, so a request not yet sent is never sent
//    and a transfer in flight is closed; the lookup still answers (with a failure) exactly once;
//  - follow the AI's text as it streams in: the answerer calls partial() with the whole text so
//    far, and the caller's partial handler runs with it;
//  - let an AI request wait for a pause in typing: aiPause is how long the AI request waits
//    before it is sent (0: at once); a newer lookup cancels this one within the pause.
// Thread: every method may be called from any thread. The handlers run on the calling thread
// (the answerer's): keep them short and post to your own thread.
class LookupControl
{
public:
    using PartialHandler = std::function<void(const QString &textSoFar)>;

    explicit LookupControl(std::chrono::milliseconds aiPause = std::chrono::milliseconds(0),
                           PartialHandler partial = {})
        : m_aiPause(aiPause)
        , m_partial(std::move(partial))
    {
    }

    std::chrono::milliseconds aiPause() const { return m_aiPause; }

    void cancel()
    {
        std::vector<std::function<void()>> hooks;
        {
            std::lock_guard lock(m_mutex);
            if (m_cancelled)
                return;
            m_cancelled = true;
            hooks.swap(m_hooks);
        }
        for (auto &hook : hooks)
            hook();
    }
    bool cancelled() const
    {
        std::lock_guard lock(m_mutex);
        return m_cancelled;
    }
    // Runs `hook` when the lookup is given up; at once when it already is.
    void onCancel(std::function<void()> hook)
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_cancelled) {
                m_hooks.push_back(std::move(hook));
                return;
            }
        }
        hook();
    }
    // The answer's text so far (not a delta). Ignored once the lookup is given up.
    void partial(const QString &textSoFar) const
    {
        if (m_partial && !cancelled())
            m_partial(textSoFar);
    }
    bool wantsPartial() const { return bool(m_partial); }

    // Who wrote the answer, as the answerer says (Unknown: it did not say, e.g. over HTTP).
    enum class Author { Unknown, Dictionary, Ai };
    void setAuthor(Author author)
    {
        std::lock_guard lock(m_mutex);
        m_author = author;
    }
    Author author() const
    {
        std::lock_guard lock(m_mutex);
        return m_author;
    }

private:
    const std::chrono::milliseconds m_aiPause;
    const PartialHandler m_partial;
    mutable std::mutex m_mutex;
    bool m_cancelled = false;
    Author m_author = Author::Unknown;
    std::vector<std::function<void()>> m_hooks;
};

using LookupControlPtr = std::shared_ptr<LookupControl>;

} // namespace wl
