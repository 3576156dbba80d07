#pragma once

#include "core/LookupControl.h"
#include "engine/LookupTypes.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace wl {

// What the dictionary cannot answer alone: translating a sentence, polishing any text, and
// (when a sentence service is configured) the AI word features.
struct SentenceRequest {
    LookupModel model = LookupModel::Translation;
    LookupKind kind = LookupKind::Prefix; // as requested
    LookupTone tone = LookupTone::Concise;
    QString text;   // checked, trimmed query text
    QString source; // "zh" or "en"
    // The dictionary's own answer when the text is a word or a phrase it knows and the request
    // asks for an AI word feature ("suggestion", "antonym", "example" with engine "ai"); none
    // for sentences and polish requests. The service keeps its word entry in the reply and
    // answers it unchanged when the AI cannot help.
    std::optional<LookupAnswer> dictionaryAnswer;
    // The caller's hold on the request (give up, streamed text, pause before sending); may be
    // null. A service that cannot stream or give up ignores it.
    LookupControlPtr control;
    // As LookupRequest::abandoned: once set, nobody waits for this answer.
    std::shared_ptr<const std::atomic<bool>> abandoned;
};

// The seam for an AI service. The engine hands every sentence, every polish request and every
// AI word feature to one of these and passes its reply on unchanged (an answer, or an error
// status with a Chinese text).
// Thread: answer() may be called from any thread, any number of times at once, and must not
// block: the reply may take seconds (a remote model). `done` runs exactly once, on any thread
// (the service's own I/O thread, or the caller's before answer() returns); it must be cheap.
class SentenceService
{
public:
    using ReplyHandler = std::function<void(LookupReply)>;

    virtual ~SentenceService() = default;
    virtual void answer(const SentenceRequest &request, ReplyHandler done) = 0;
    // True when AI word features are worth asking for (a provider is configured). While false,
    // word lookups answer from the dictionary alone and never reach answer().
    virtual bool answersWordFeatures() const { return false; }
};

// Used while no AI service is configured: explains that one is needed and where (status 501).
class UnconfiguredSentenceService final : public SentenceService
{
public:
    void answer(const SentenceRequest &request, ReplyHandler done) override;
    static LookupReply reply(const SentenceRequest &request);
};

} // namespace wl
