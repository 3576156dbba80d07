#include "engine/LookupEngine.h"

#include "engine/DictionaryAnswers.h"
#include "engine/DictionaryDatabase.h"
#include "engine/LookupKey.h"
#include "engine/QueryText.h"
#include "engine/SentenceService.h"

#include <QStringList>

#include <future>

namespace wl {
namespace {

// A request value echoed in an error message: short and printable.
QString shown(const QString &value)
{
    QString v = value.left(40);
    for (QChar &c : v) {
        if (!c.isPrint())
            c = u'?';
    }
    return v;
}

} // namespace

LookupEngine::LookupEngine(QString databasePath, std::shared_ptr<SentenceService> sentences, qsizetype cachedAnswers)
    : m_path(std::move(databasePath))
    , m_sentences(sentences ? std::move(sentences) : std::make_shared<UnconfiguredSentenceService>())
    , m_answers(cachedAnswers)
{
}

LookupEngine::~LookupEngine() = default;

Result<std::shared_ptr<const DictionaryDatabase>> LookupEngine::database() const
{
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
        return Step{std::nullopt,
                    [sentences = m_sentences, sentence = std::move(sentence)](std::function<void(LookupReply)> done) {
                        sentences->answer(sentence, std::move(done));
                    }};
    };
    if (request.model != u"translation" && request.model != u"polish")
        return now(LookupReply::error(
            400, QStringLiteral("未知的模式“%1”：应为 translation 或 polish").arg(shown(request.model))));
    const auto kind = lookupKindFromName(request.kind);
    if (!kind)
        return now(
            LookupReply::error(400,
                               QStringLiteral("未知的查询类型“%1”：应为 prefix、suggestion、form、antonym 或 example")
                                   .arg(shown(request.kind))));
    if (!request.engine.isEmpty() && request.engine != u"ai")
        return now(
            LookupReply::error(400, QStringLiteral("未知的引擎“%1”：应为 ai 或留空").arg(shown(request.engine))));
    static const QStringList tones = {QString(), "concise", "friendly", "professional"};
    if (!tones.contains(request.tone))
        return now(LookupReply::error(
            400, QStringLiteral("未知的语气“%1”：应为 concise、friendly 或 professional").arg(shown(request.tone))));
    auto text = checkedQuery(request.query);
    if (!text)
        return now(LookupReply::error(text.error().status, text.error().message));
    if (text->isEmpty())
        return now(LookupReply::json("{}"));

    SentenceRequest sentence{request.model,
                             request.kind.isEmpty() ? QStringLiteral("prefix") : request.kind,
                             request.tone.isEmpty() ? QStringLiteral("concise") : request.tone,
                             *text,
                             containsHan(*text) ? QStringLiteral("zh") : QStringLiteral("en"),
                             {},
                             request.control};
    sentence.abandoned = request.abandoned;
    if (request.model == u"polish")
        return later(std::move(sentence));

    auto db = database();
    if (!db)
        return now(LookupReply::error(503, QStringLiteral("离线词典不可用：%1").arg(db.error())));
    const QByteArray cacheKey = QByteArray::number(int(*kind)) + '\0' + text->toUtf8();
    std::optional<QByteArray> body = m_answers.find(cacheKey);
    if (!body) {
        body = DictionaryAnswers(**db).answer(*text, *kind);
        if (body)
            m_answers.insert(cacheKey, *body);
    }
    if (!body)
        return later(std::move(sentence));
    // A word or phrase: AI word features only when asked for and a provider is set; "prefix"
    // and "form" never wait for the AI.
    const bool aiFeature = request.engine == u"ai"
        && (*kind == LookupKind::Suggestion || *kind == LookupKind::Antonym || *kind == LookupKind::Example);
    if (aiFeature && m_sentences->answersWordFeatures()) {
        sentence.dictionaryAnswer = std::move(*body);
        return later(std::move(sentence));
    }
    if (request.control)
        request.control->setAuthor(LookupControl::Author::Dictionary);
    return now(LookupReply::json(std::move(*body)));
}

} // namespace wl
