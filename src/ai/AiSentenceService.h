#pragma once

#include "ai/AiPrompts.h"
#include "ai/AiSettings.h"
#include "ai/ChatClient.h"
#include "engine/AnswerCache.h"
#include "engine/SentenceService.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace wl {

// The AI half of the lookup service: sentences translated, texts polished in three tones, and
// related expressions, antonyms and bilingual examples of words, asked of any provider that
// speaks the OpenAI chat-completions API. Identical requests (model, kind, tone, text,
// provider, model name) are answered from a bounded cache of good answers, and one asked while
// the same is on its way waits for that answer instead of asking again. Failures become
// Chinese error texts; for word features they fall back to the dictionary's answer.
// Thread: every method may be called from any thread; replies come on the answer-reading
// thread (ReadQueue; cache hits and refusals on the caller's, before answer() returns).
class AiSentenceService final : public SentenceService
{
public:
    static constexpr qsizetype kCachedAnswers = 256;

    explicit AiSentenceService(AiSettings settings = {}, std::shared_ptr<ChatClient> client = nullptr);

    void setSettings(AiSettings settings);
    AiSettings settings() const;

    void answer(const SentenceRequest &request, ReplyHandler done) override;
    bool answersWordFeatures() const override;

    // One tiny request with `settings` (the settings page's "测试"): the elapsed time, or the
    // same error text a lookup would show. `done` runs on a background thread.
    using ProbeDone = std::function<void(std::expected<std::chrono::milliseconds, QString>)>;
    void probe(const AiSettings &settings, ProbeDone done);

    // The Chinese text for a failed call (exposed for the settings page and tests).
    static LookupReply errorReply(const ChatOutcome &outcome, const AiSettings &settings);

private:
    mutable std::mutex m_mutex;
    AiSettings m_settings; // guarded by m_mutex
    // Shared with the calls in flight, which may end after the service (a shared client).
    std::shared_ptr<AnswerCache> m_cache;
    // Requests sent and not yet answered, by cache key, with everyone waiting for them.
    struct Waiter {
        ReplyHandler done;
        std::shared_ptr<const std::atomic<bool>> abandoned; // null: waits to the end
    };
    struct OpenCalls {
        std::mutex mutex;
        std::unordered_map<QByteArray, std::vector<Waiter>> waiting;
        // True when every waiter for `key` has gone: its provider call can be given up.
        bool abandoned(const QByteArray &key);
    };
    std::shared_ptr<OpenCalls> m_open;
    // Last, so it goes first: its destructor answers the calls still open (Stopped) while
    // the rest of the service is alive.
    std::shared_ptr<ChatClient> m_client;
};

// The task a request asks of the AI.
AiTask aiTaskFor(const SentenceRequest &request);

} // namespace wl
