#pragma once

#include "engine/LookupTypes.h"

#include <QString>

namespace wl {

// What the dictionary cannot answer: translating a sentence and polishing any text.
struct SentenceRequest {
    QString model;  // "translation" or "polish"
    QString kind;   // as requested
    QString tone;   // "concise", "friendly" or "professional"
    QString text;   // checked, trimmed query text
    QString source; // "zh" or "en"
};

// The seam for an AI service. The engine hands every sentence and every polish request to
// one of these and returns its reply unchanged (a LookupResult with `translations`, or an
// error). Thread: answer() is called on the serving thread of the request and may block;
// implementations must allow concurrent calls.
class SentenceService
{
public:
    virtual ~SentenceService() = default;
    virtual LookupReply answer(const SentenceRequest &request) = 0;
};

// Used while no AI service is configured: explains that one is needed (status 501).
class UnconfiguredSentenceService final : public SentenceService
{
public:
    LookupReply answer(const SentenceRequest &request) override;
};

} // namespace wl
