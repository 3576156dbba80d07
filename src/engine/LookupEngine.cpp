#include "engine/LookupEngine.h"

#include "engine/DictionaryAnswers.h"
#include "engine/DictionaryDatabase.h"
#include "engine/LookupKey.h"
#include "engine/QueryText.h"
#include "engine/SentenceService.h"

#include <QStringList>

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

std::optional<LookupKind> kindOf(const QString &kind)
{
    if (kind.isEmpty() || kind == u"prefix")
        return LookupKind::Prefix;
    if (kind == u"suggestion")
        return LookupKind::Suggestion;
    if (kind == u"form")
        return LookupKind::Form;
    if (kind == u"antonym")
        return LookupKind::Antonym;
    if (kind == u"example")
        return LookupKind::Example;
    return std::nullopt;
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

LookupReply LookupEngine::lookup(const LookupRequest &request) const
{
    if (request.model != u"translation" && request.model != u"polish")
        return LookupReply::error(400, QStringLiteral("未知的模式“%1”：应为 translation 或 polish").arg(shown(request.model)));
    const auto kind = kindOf(request.kind);
    if (!kind)
        return LookupReply::error(400, QStringLiteral("未知的查询类型“%1”：应为 prefix、suggestion、form、antonym 或 example")
                                           .arg(shown(request.kind)));
    if (!request.engine.isEmpty() && request.engine != u"ai")
        return LookupReply::error(400, QStringLiteral("未知的引擎“%1”：应为 ai 或留空").arg(shown(request.engine)));
    static const QStringList tones = {QString(), "concise", "friendly", "professional"};
    if (!tones.contains(request.tone))
        return LookupReply::error(400, QStringLiteral("未知的语气“%1”：应为 concise、friendly 或 professional")
                                           .arg(shown(request.tone)));
    auto text = checkedQuery(request.query);
    if (!text)
        return LookupReply::error(text.error().status, text.error().message);
    if (text->isEmpty())
        return LookupReply::json("{}");

    const SentenceRequest sentence{request.model, request.kind.isEmpty() ? QStringLiteral("prefix") : request.kind,
                                   request.tone.isEmpty() ? QStringLiteral("concise") : request.tone, *text,
                                   containsHan(*text) ? QStringLiteral("zh") : QStringLiteral("en")};
    if (request.model == u"polish")
        return m_sentences->answer(sentence);

    auto db = database();
    if (!db)
        return LookupReply::error(503, QStringLiteral("离线词典不可用：%1").arg(db.error()));
    const QByteArray cacheKey = QByteArray::number(int(*kind)) + '\0' + text->toUtf8();
    if (auto cached = m_answers.find(cacheKey))
        return LookupReply::json(std::move(*cached));
    if (auto body = DictionaryAnswers(**db).answer(*text, *kind)) {
        m_answers.insert(cacheKey, *body);
        return LookupReply::json(std::move(*body));
    }
    return m_sentences->answer(sentence);
}

} // namespace wl
