#pragma once

#include "ai/AiPrompts.h"
#include "ai/AiSettings.h"
#include "ai/ChatClient.h"
#include "core/LookupControl.h"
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
// Every request asks the provider to stream; the text of a translation or a polish is handed
// to the request's LookupControl as it arrives. A request given up (LookupControl::cancel)
// answers at once with a failure, and the provider's transfer is aborted when nobody else
// waits for it; a request with an AI pause is sent only once that pause has passed.
// Thread: every method may be called from any thread; replies come on the answer-reading
// thread (ReadQueue; cache hits, refusals and give-ups on the caller's, before answer()
// returns); streamed text comes on the client's I/O thread.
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

    // What this process asked of the provider today (local date): requests sent, and the
    // tokens of the `usage` the provider reported (-1 while it reported none).
    struct Usage {
        qint64 requests = 0;
        qint64 promptTokens = -1;
        qint64 completionTokens = -1;
    };
    Usage usageToday() const;

    // The Chinese text for a failed call (exposed for the settings page and tests).
    static LookupReply errorReply(const ChatOutcome &outcome, const AiSettings &settings);

private:
    mutable std::mutex m_mutex;
    AiSettings m_settings; // guarded by m_mutex
    // Shared with the calls in flight, which may end after the service (a shared client).
    std::shared_ptr<AnswerCache<LookupAnswer>> m_cache;
    // Requests sent and not yet answered, by cache key, with everyone waiting for them.
    struct Waiter {
        ReplyHandler done;
        LookupControlPtr control;                           // may be null
        std::shared_ptr<const std::atomic<bool>> abandoned; // null: waits to the end
    };
    struct OpenCall {
        ChatClient::CallId id = 0;
        bool started = false;
        QString partial; // the text streamed so far
        std::vector<std::shared_ptr<Waiter>> waiters;
    };
    struct OpenCalls {
        std::mutex mutex;
        std::unordered_map<QByteArray, OpenCall> calls;
        // True when every waiter for `key` has gone: its provider call can be given up.
        bool abandoned(const QByteArray &key);
    };
    std::shared_ptr<OpenCalls> m_open;
    struct UsageBook;
    std::shared_ptr<UsageBook> m_usage;
    // Last, so it goes first: its destructor answers the calls still open (Stopped) while
    // the rest of the service is alive.
    std::shared_ptr<ChatClient> m_client;
};

// The task a request asks of the AI.
AiTask aiTaskFor(const SentenceRequest &request);

} // namespace wl
