#pragma once

#include "core/Result.h"
#include "engine/AnswerCache.h"
#include "engine/CompactAnswer.h"
#include "engine/LookupTypes.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace wl {

class DictionaryDatabase;
class SentenceService;

// The built-in lookup service: answers every lookup from the offline dictionary, and hands
// sentences and polish requests to a SentenceService. Requests and answers are typed values;
// the HTTP interface reads and writes them at its edge (LookupTypes.h).
// Thread: lookup() may be called from any number of threads at once. The database opens on
// the first lookup (or ensureOpen()); while it cannot be opened, lookups answer 503 with the
// reason and the next lookup tries again.
class LookupEngine
{
public:
    // `sentences` null: an UnconfiguredSentenceService (sentences answer 501). The last
    // `cachedAnswers` dictionary answers are kept for repeated requests (0: none).
    explicit LookupEngine(QString databasePath, std::shared_ptr<SentenceService> sentences = nullptr,
                          qsizetype cachedAnswers = kDefaultCachedAnswers);
    // About 1 KB an answer, kept packed (CompactAnswer); its JSON (about 1.5 KB) is kept too
    // once a server or another caller asked for it.
    static constexpr qsizetype kDefaultCachedAnswers = 1024;
    ~LookupEngine();
    LookupEngine(const LookupEngine &) = delete;
    LookupEngine &operator=(const LookupEngine &) = delete;

    // Answers `request`. Dictionary answers are computed on the calling thread; sentences,
    // polish requests and AI word features go to the sentence service, and `done` runs when it
    // replies (on its thread). `done` runs exactly once, possibly before lookupAsync returns.
    void lookupAsync(const LookupRequest &request, std::function<void(LookupReply)> done) const;
    // The same in two steps, for servers that answer cheap requests where they read them:
    // `reply` when the answer needs nothing but the dictionary (or the request is refused),
    // made on the calling thread; otherwise `rest`, which asks the sentence service and calls
    // its `done` exactly once, from any thread. `rest` keeps what it needs alive.
    struct Step {
        std::optional<LookupReply> reply;
        std::function<void(std::function<void(LookupReply)> done)> rest;
    };
    Step lookupStep(const LookupRequest &request) const;
    // The same, waiting for the reply on the calling thread (which a slow AI provider can hold
    // for its whole timeout: servers with few threads should use lookupAsync).
    LookupReply lookup(const LookupRequest &request) const;
    Result<void> ensureOpen() const;
    // The dictionary headword an English word is a form of (DictionaryAnswers::baseForm);
    // nullopt when the word is unknown or the dictionary cannot be opened. Any thread.
    std::optional<QString> baseForm(const QString &word) const;
    QString databasePath() const { return m_path; }

private:
    Result<std::shared_ptr<const DictionaryDatabase>> database() const;

    QString m_path;
    std::shared_ptr<SentenceService> m_sentences;
    mutable std::mutex m_mutex;
    mutable std::shared_ptr<const DictionaryDatabase> m_db;
    // Dictionary answers only: they depend on the kind and the text alone.
    struct CachedAnswer {
        CompactAnswer answer;
        std::shared_ptr<const AnswerText> text; // its JSON, once a server asked for it
    };
    mutable AnswerCache<CachedAnswer> m_answers;
};

} // namespace wl
