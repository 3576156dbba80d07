/*
 * Routes each request either to the offline dictionary or to the sentence service. lookupStep
 * makes the decision: it checks the text, sends polish requests on, then tries the answer cache
 * and the dictionary, and falls back to the service when neither has an answer. lookupAsync runs
 * the resulting step, and lookup waits on lookupAsync. The open database and the cache are shared
 * by all calling threads.
 */
#include "engine/LookupEngine.h"

#include "engine/DictionaryAnswers.h"
#include "engine/DictionaryDatabase.h"
#include "engine/LookupKey.h"
#include "engine/QueryText.h"
#include "engine/SentenceService.h"

#include <future>

namespace wl {

LookupEngine::LookupEngine(QString databasePath, std::shared_ptr<SentenceService> sentences, qsizetype cachedAnswers)
    : m_path(std::move(databasePath))
    , m_sentences(sentences ? std::move(sentences) : std::make_shared<UnconfiguredSentenceService>())
    , m_answers(cachedAnswers)
{
}

LookupEngine::~LookupEngine() = default;

Result<std::shared_ptr<const DictionaryDatabase>> LookupEngine::database() const
{
    // Held while opening, so threads arriving together wait for one open instead of each starting
    // their own. A failure leaves m_db null, which makes the next call try again.
    std::lock_guard lock(m_mutex);
    if (!m_db) {
        auto opened = DictionaryDatabase::open(m_path);
        if (!opened)
            return fail(opened.error());
        m_db = std::shared_ptr<const DictionaryDatabase>(std::move(*opened));
    }
    return m_db;
}

Result<void> LookupEngine::ensureOpen() const
{
    auto db = database();
    if (!db)
        return fail(db.error());
    return {};
}

std::optional<QString> LookupEngine::baseForm(const QString &word) const
{
    auto db = database();
    if (!db)
        return std::nullopt;
    return DictionaryAnswers(**db).baseForm(word);
}

LookupReply LookupEngine::lookup(const LookupRequest &request) const
{
    std::promise<LookupReply> promise;
    std::future<LookupReply> reply = promise.get_future();
    // For a dictionary answer the callback runs inside lookupAsync and get() returns at once;
    // otherwise get() blocks until the service replies.
    lookupAsync(request, [&promise](LookupReply r) { promise.set_value(std::move(r)); });
    return reply.get();
}

void LookupEngine::lookupAsync(const LookupRequest &request, std::function<void(LookupReply)> done) const
{
    Step step = lookupStep(request);
    if (step.reply)
        return done(std::move(*step.reply));
    step.rest(std::move(done));
}

LookupEngine::Step LookupEngine::lookupStep(const LookupRequest &request) const
{
    const auto now = [](LookupReply reply) { return Step{std::move(reply), {}}; };
    const auto later = [this](SentenceRequest sentence) {
        // The closure holds its own reference to the service and its own request, not `this`, so
        // it can run after the engine is gone.
        return Step{std::nullopt,
                    [sentences = m_sentences, sentence = std::move(sentence)](std::function<void(LookupReply)> done) {
                        sentences->answer(sentence, std::move(done));
                    }};
    };
    auto text = checkedQuery(QStringView(request.text));
    if (!text)
        return now(LookupReply::error(text.error().status, text.error().message));
    if (text->isEmpty())
        return now(LookupReply::answered({}));

    SentenceRequest sentence{request.model,
                             request.kind,
                             request.tone,
                             *text,
                             containsHan(*text) ? QStringLiteral("zh") : QStringLiteral("en"),
                             {},
                             request.control};
    sentence.abandoned = request.abandoned;
    // Decided before the database is opened, so polishing works without a dictionary.
    if (request.model == LookupModel::Polish)
        return later(std::move(sentence));

    auto db = database();
    if (!db)
        return now(LookupReply::error(503, QStringLiteral("离线词典不可用：%1").arg(db.error())));
    // The zero byte ends the number: without it, kind 1 with text "2x" and kind 12 with text "x"
    // would share a key.
    const QByteArray cacheKey = QByteArray::number(int(request.kind)) + '\0' + text->toUtf8();
    // A word or phrase: AI word features only when asked for and a provider is set; "prefix"
    // and "form" never wait for the AI.
    const bool aiFeature =
        request.ai && lookupKindRow(request.kind).aiWordFeature && m_sentences->answersWordFeatures();
    std::optional<LookupAnswer> answer;
    std::shared_ptr<const AnswerText> json;
    if (std::optional<CachedAnswer> cached = m_answers.find(cacheKey)) {
        json = std::move(cached->text);
        // A server that has served this answer before gets its JSON alone.
        const bool jsonServes = request.jsonOnly && !aiFeature && json && json->written();
        // The empty answer still counts as a value, so the test below does not send it to the
        // service. The AI case is excluded because the service needs the real answer.
        answer = jsonServes ? LookupAnswer() : cached->answer.unpacked();
    } else if ((answer = DictionaryAnswers(**db).answer(*text, request.kind))) {
        json = std::make_shared<AnswerText>();
        // The cache and this reply share one AnswerText, so JSON written for one serves later
        // hits. Packing must come before the answer is moved away below.
        if (m_answers.keeps())
            m_answers.insert(cacheKey, CachedAnswer{CompactAnswer(*answer), json});
    }
    // Nothing is cached for such a text, so a repeat asks the dictionary again.
    if (!answer)
        return later(std::move(sentence));
    if (aiFeature) {
        sentence.dictionaryAnswer = std::move(*answer);
        return later(std::move(sentence));
    }
    if (request.control)
        request.control->setAuthor(LookupControl::Author::Dictionary);
    return now(LookupReply::answered(std::move(*answer), std::move(json)));
}

} // namespace wl
