#include "ai/AiSentenceService.h"

#include "ai/AiAnswer.h"
#include "ai/ReadQueue.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>
#include <climits>

namespace wl {

namespace {

QString hostOf(const AiSettings &s)
{
    const QUrl url(s.baseUrl.trimmed());
    return url.host().isEmpty() ? s.baseUrl.trimmed().left(60) : url.host();
}

// The provider's own message from an error body ({"error": {"message": …}} or
// {"error": "…"}), short, on one line and without the key.
QString providerMessage(const QByteArray &body, const AiSettings &s)
{
    const QJsonObject o = QJsonDocument::fromJson(body).object();
    const QJsonValue e = o.value(QStringLiteral("error"));
    QString m = e.isObject() ? e.toObject().value(QStringLiteral("message")).toString() : e.toString();
    if (m.isEmpty())
        m = o.value(QStringLiteral("message")).toString();
    if (!s.apiKey.isEmpty())
        m.replace(s.apiKey, QStringLiteral("***"));
    for (QChar &c : m)
        if (!c.isPrint())
            c = u' ';
    m = m.simplified();
    if (m.size() > 200)
        m = m.left(200) + u'…';
    return m;
}

// Seconds to wait from a Retry-After value (delta seconds or an HTTP date); -1 when unknown.
qint64 retrySeconds(const QByteArray &value)
{
    bool ok = false;
    const qint64 s = value.trimmed().toLongLong(&ok);
    if (ok)
        return s >= 0 ? s : -1;
    const QDateTime when = QDateTime::fromString(QString::fromLatin1(value).trimmed(), Qt::RFC2822Date);
    if (!when.isValid())
        return -1;
    return std::max<qint64>(0, QDateTime::currentDateTimeUtc().secsTo(when));
}

QByteArray cacheKey(const SentenceRequest &r, const AiSettings &s)
{
    QByteArray k;
    for (const QString &part : {r.model, r.kind, r.tone, r.text, s.endpoint(), s.modelName})
        k += part.toUtf8() + '\0';
    return k;
}

} // namespace

QString AiSettings::endpoint() const
{
    QString base = baseUrl.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    if (base.endsWith(QLatin1String("/chat/completions")))
        return base;
    return base + QStringLiteral("/chat/completions");
}

AiTask aiTaskFor(const SentenceRequest &request)
{
    if (request.model == u"polish")
        return AiTask::Polish;
    if (!request.dictionaryAnswer.isEmpty()) {
        if (request.kind == u"antonym")
            return AiTask::Antonyms;
        if (request.kind == u"example")
            return AiTask::Examples;
        if (request.kind == u"suggestion")
            return AiTask::Related;
    }
    return AiTask::Translate;
}

AiSentenceService::AiSentenceService(AiSettings settings, std::shared_ptr<ChatClient> client)
    : m_settings(std::move(settings))
    , m_cache(std::make_shared<AnswerCache>(kCachedAnswers))
    , m_open(std::make_shared<OpenCalls>())
    , m_client(client ? std::move(client) : std::make_shared<ChatClient>())
{
}

void AiSentenceService::setSettings(AiSettings settings)
{
    std::lock_guard lock(m_mutex);
    m_settings = std::move(settings);
}

AiSettings AiSentenceService::settings() const
{
    std::lock_guard lock(m_mutex);
    return m_settings;
}

bool AiSentenceService::answersWordFeatures() const
{
    return settings().configured();
}

LookupReply AiSentenceService::errorReply(const ChatOutcome &outcome, const AiSettings &s)
{
    if (!outcome) {
        const ChatFailure &f = outcome.error();
        switch (f.kind) {
        case ChatFailure::BadUrl:
            return LookupReply::failure(502, ServiceError::Kind::Transport, QStringLiteral("AI 服务地址无效：应为 http:// 或 https:// 开头的地址（设置 → AI 服务）"));
        case ChatFailure::BadProxy:
            return LookupReply::failure(502, ServiceError::Kind::Transport, QStringLiteral("网络代理地址无效：%1").arg(f.detail));
        case ChatFailure::Unreachable:
            return LookupReply::failure(502, ServiceError::Kind::Transport, QStringLiteral("无法连接 AI 服务 %1：服务未运行或网络不通").arg(hostOf(s)));
        case ChatFailure::Timeout:
            return LookupReply::failure(504, ServiceError::Kind::Timeout, QStringLiteral("AI 服务在 %1 秒内没有回答，请稍后再试")
                                               .arg((s.timeout.count() + 999) / 1000));
        case ChatFailure::Dropped:
            return LookupReply::failure(502, ServiceError::Kind::Transport, QStringLiteral("AI 服务 %1 中断了连接，请稍后再试").arg(hostOf(s)));
        case ChatFailure::Tls:
            return LookupReply::failure(502, ServiceError::Kind::Transport, QStringLiteral("与 AI 服务 %1 的加密连接失败：证书无效或不受信任").arg(hostOf(s)));
        case ChatFailure::TooLarge:
            return LookupReply::failure(502, ServiceError::Kind::BadBody, QStringLiteral("AI 的回答无法使用：回答过大"));
        case ChatFailure::Stopped:
            return LookupReply::failure(503, ServiceError::Kind::Transport, QStringLiteral("AI 请求已取消"));
        case ChatFailure::Other:
            return LookupReply::failure(502, ServiceError::Kind::Transport, QStringLiteral("AI 请求失败：%1").arg(f.detail.left(200)));
        }
    }
    const ChatResponse &r = *outcome;
    const QString message = providerMessage(r.body, s);
    const QString said = message.isEmpty() ? QString() : QStringLiteral("：") + message;
    switch (r.status) {
    case 401:
    case 403:
        return LookupReply::failure(502, ServiceError::Kind::Unauthorized, QStringLiteral("AI 服务拒绝了 API 密钥（HTTP %1），请在设置 → AI 服务中检查密钥").arg(r.status));
    case 404:
        return LookupReply::failure(502, ServiceError::Kind::UnknownModel, QStringLiteral("AI 服务找不到模型“%1”或接口（HTTP 404），请检查服务地址和模型名称")
                                           .arg(s.modelName.left(80)));
    case 429: {
        QString text = QStringLiteral("AI 服务的额度已用完或请求过于频繁（HTTP 429）");
        const qint64 wait = retrySeconds(r.retryAfter);
        if (wait >= 0)
            text += QStringLiteral("，请 %1 秒后再试").arg(wait);
        return LookupReply::failure(429, ServiceError::Kind::RateLimited, text + said, int(std::min<qint64>(wait, INT_MAX)));
    }
    default:
        break;
    }
    if (r.status >= 500)
        return LookupReply::failure(502, ServiceError::Kind::HttpStatus, QStringLiteral("AI 服务暂时不可用（HTTP %1）%2").arg(r.status).arg(said));
    return LookupReply::failure(502, ServiceError::Kind::HttpStatus, QStringLiteral("AI 服务拒绝了请求（HTTP %1）%2").arg(r.status).arg(said));
}

void AiSentenceService::answer(const SentenceRequest &request, ReplyHandler done)
{
    const AiSettings s = settings();
    if (!s.configured())
        return done(UnconfiguredSentenceService::reply(request));
    const QByteArray key = cacheKey(request, s);
    if (auto cached = m_cache->find(key))
        return done(LookupReply::json(std::move(*cached)));

    // The same question already on its way (a tab switched away and back): wait for it.
    {
        std::lock_guard lock(m_open->mutex);
        auto it = m_open->waiting.find(key);
        if (it != m_open->waiting.end()) {
            it->second.push_back({std::move(done), request.abandoned});
            return;
        }
        m_open->waiting[key].push_back({std::move(done), request.abandoned});
    }

    const AiTask task = aiTaskFor(request);
    ChatCall call{s.endpoint().toUtf8(),
                  chatRequestBody(s.modelName.trimmed(), task, request.tone, request.source, request.text),
                  s.apiKey.trimmed().toUtf8(), s.proxy, s.connectTimeout, s.timeout};
    call.abandoned = [open = m_open, key] { return open->abandoned(key); };
    m_client->post(std::move(call), [cache = m_cache, open = m_open, s, key, task,
                                     fallback = request.dictionaryAnswer](ChatOutcome outcome) {
      // The answer is checked away from the client's I/O thread (see ReadQueue).
      ReadQueue::post([cache, open, s, key, task, fallback, outcome = std::move(outcome)] {
        LookupReply reply;
        if (outcome && outcome->status == 200) {
            auto body = AiAnswer::read(task, outcome->body, fallback);
            if (body) {
                cache->insert(key, *body);
                reply = LookupReply::json(std::move(*body));
            } else {
                reply = LookupReply::failure(502, ServiceError::Kind::BadBody, QStringLiteral("AI 的回答无法使用：%1").arg(body.error()));
            }
        } else {
            reply = errorReply(outcome, s);
        }
        // A word feature the AI could not give: the dictionary's own answer.
        if (reply.status != 200 && !fallback.isEmpty())
            reply = LookupReply::json(fallback);
        std::vector<Waiter> handlers;
        {
            std::lock_guard lock(open->mutex);
            auto it = open->waiting.find(key);
            if (it != open->waiting.end()) {
                handlers = std::move(it->second);
                open->waiting.erase(it);
            }
        }
        for (Waiter &h : handlers)
            h.done(reply);
      });
    });
}

bool AiSentenceService::OpenCalls::abandoned(const QByteArray &key)
{
    std::lock_guard lock(mutex);
    const auto it = waiting.find(key);
    if (it == waiting.end())
        return false;
    return std::all_of(it->second.begin(), it->second.end(),
                       [](const Waiter &w) { return w.abandoned && w.abandoned->load(); });
}

void AiSentenceService::probe(const AiSettings &settings, ProbeDone done)
{
    if (!settings.configured())
        return done(std::unexpected(QStringLiteral("请填写服务地址和模型名称")));
    ChatCall call{settings.endpoint().toUtf8(),
                  chatRequestBody(settings.modelName.trimmed(), AiTask::Translate, QStringLiteral("concise"),
                                  QStringLiteral("en"), QStringLiteral("Hello")),
                  settings.apiKey.trimmed().toUtf8(), settings.proxy, settings.connectTimeout, settings.timeout};
    const auto started = std::chrono::steady_clock::now();
    m_client->post(std::move(call), [settings, started, done = std::move(done)](ChatOutcome outcome) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        ReadQueue::post([settings, elapsed, done, outcome = std::move(outcome)] {
            if (!outcome || outcome->status != 200)
                return done(std::unexpected(QString::fromUtf8(errorReply(outcome, settings).body)));
            if (auto body = AiAnswer::read(AiTask::Translate, outcome->body, {}); !body)
                return done(std::unexpected(QStringLiteral("AI 的回答无法使用：%1").arg(body.error())));
            done(elapsed);
        });
    });
}

} // namespace wl
