/*
 * Answers lookups by asking a chat-completions service, and shares the work between equal
 * questions. answer() tries the cache, then joins a call already open for the same key, and only
 * then posts a new one; partial text goes to the waiters' controls as it arrives. The finished
 * response is read on ReadQueue, cached when usable, and given to all waiters left. The table of
 * open calls and the usage figures sit behind shared pointers with their own mutexes, so callbacks
 * reach them without the service object. A waiter is answered by whoever takes it off its call's
 * list under the table's mutex.
 */
#include "ai/AiSentenceService.h"

#include "ai/AiAnswer.h"
#include "ai/ChatStream.h"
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
    // An address without a scheme, such as "localhost:11434/v1", parses with no host; the message
    // then shows the typed text, cut to 60 characters.
    const QUrl url(s.baseUrl.trimmed());
    return url.host().isEmpty() ? s.baseUrl.trimmed().left(60) : url.host();
}

// The provider's own message from an error body ({"error": {"message": …}} or
// {"error": "…"}), short, on one line and without the key.
QString providerMessage(const QByteArray &body, const AiSettings &s)
{
    // A body that is not a JSON object gives an empty object here and so an empty message, which
    // errorReply() leaves out.
    const QJsonObject o = QJsonDocument::fromJson(body).object();
    const QJsonValue e = o.value(QStringLiteral("error"));
    QString m = e.isObject() ? e.toObject().value(QStringLiteral("message")).toString() : e.toString();
    if (m.isEmpty())
        m = o.value(QStringLiteral("message")).toString();
    // The check matters because replacing an empty string would insert the mask between all
    // characters.
    if (!s.apiKey.isEmpty())
        m.replace(s.apiKey, QStringLiteral("***"));
    // Line breaks and control characters become spaces first, so that simplified() can fold them
    // into single ones.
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
    // "120" gives 120, while a negative number such as "-5" counts as unknown and gives -1.
    const qint64 s = value.trimmed().toLongLong(&ok);
    if (ok)
        return s >= 0 ? s : -1;
    const QDateTime when = QDateTime::fromString(QString::fromLatin1(value).trimmed(), Qt::RFC2822Date);
    if (!when.isValid())
        return -1;
    // A moment already past gives 0, meaning retry now, and not a negative number that would read
    // as unknown.
    return std::max<qint64>(0, QDateTime::currentDateTimeUtc().secsTo(when));
}

// The answer in a provider's 200 reply, streamed or not.
std::expected<LookupAnswer, QString> readAnswer(AiTask task, const QByteArray &body,
                                                const std::optional<LookupAnswer> &fallback)
{
    // The whole body goes through a fresh ChatStream, which also tells whether it is an event
    // stream; a provider that ignores the stream flag and sends plain JSON takes the branch below.
    ChatStream stream;
    stream.feed(body);
    if (!stream.isEventStream())
        return AiAnswer::read(task, body, fallback);
    stream.feed("\n"); // a last line without its line break
    if (stream.content().trimmed().isEmpty())
        return std::unexpected(QStringLiteral("模型的回答是空的"));
    auto object = AiAnswer::jsonObject(stream.content());
    if (!object)
        return std::unexpected(object.error());
    return AiAnswer::lookupResult(task, *object, fallback);
}

LookupReply cancelledReply()
{
    return LookupReply::failure(503, ServiceError::Kind::Transport, QStringLiteral("AI 请求已取消"));
}

QByteArray cacheKey(const SentenceRequest &r, const AiSettings &s)
{
    QByteArray k;
    // The zero byte after each part keeps the borders apart: "ab" with "c" and "a" with "bc" would
    // otherwise give the same key. Endpoint and model name are included so that answers from an
    // earlier provider are not served after a change of settings.
    for (const QString &part :
         {lookupModelName(r.model), lookupKindName(r.kind), lookupToneName(r.tone), r.text, s.endpoint(), s.modelName})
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
    // Polish is decided by the model alone, before the word features are considered.
    if (request.model == LookupModel::Polish)
        return AiTask::Polish;
    // A word feature needs the dictionary's answer to build on. An Example request that carries
    // one becomes Examples; without one it becomes Translate.
    if (request.dictionaryAnswer) {
        if (const std::optional<AiTask> feature = aiTaskForFeature(request.kind))
            return *feature;
    }
    return AiTask::Translate;
}

// Request and token counts of the current day. It is shared with the callbacks of running calls,
// which may report from other threads.
struct AiSentenceService::UsageBook {
    std::mutex mutex;
    QDate day;
    Usage usage;

    // Under mutex: today's figures, started afresh on a new day.
    Usage &today()
    {
        // The day is compared on each access, so no timer is needed at midnight; a read resets the
        // figures just as a write does.
        const QDate now = QDate::currentDate();
        if (day != now) {
            day = now;
            usage = {};
        }
        return usage;
    }
    void sent()
    {
        std::lock_guard lock(mutex);
        ++today().requests;
    }
    void used(const QByteArray &body)
    {
        // The body is parsed before the mutex is taken, so a long response does not hold up other
        // users of the figures.
        ChatStream stream;
        stream.feed(body);
        if (!stream.isEventStream())
            stream.readUsage(body);
        else
            stream.feed("\n");
        std::lock_guard lock(mutex);
        Usage &u = today();
        // A negative count means the response did not state one and leaves the total alone. A
        // negative total counts as zero: -1 followed by a report of 12 gives 12.
        if (stream.promptTokens() >= 0)
            u.promptTokens = std::max<qint64>(u.promptTokens, 0) + stream.promptTokens();
        if (stream.completionTokens() >= 0)
            u.completionTokens = std::max<qint64>(u.completionTokens, 0) + stream.completionTokens();
    }
};

AiSentenceService::AiSentenceService(AiSettings settings, std::shared_ptr<ChatClient> client)
    : m_settings(std::move(settings))
    , m_cache(std::make_shared<AnswerCache<LookupAnswer>>(kCachedAnswers))
    , m_open(std::make_shared<OpenCalls>())
    , m_usage(std::make_shared<UsageBook>())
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
    // Returns a copy, so a caller works on one consistent set of values even if setSettings() runs
    // meanwhile.
    std::lock_guard lock(m_mutex);
    return m_settings;
}

AiSentenceService::Usage AiSentenceService::usageToday() const
{
    // Reading needs the lock too, because today() may reset the figures.
    std::lock_guard lock(m_usage->mutex);
    return m_usage->today();
}

bool AiSentenceService::answersWordFeatures() const
{
    return settings().configured();
}

LookupReply AiSentenceService::errorReply(const ChatOutcome &outcome, const AiSettings &s)
{
    // Without an HTTP response the kind of failure picks the message; with one, the status further
    // down does. The reply's status is our own rather than the provider's: a provider's 401 is
    // passed on as 502 with kind Unauthorized.
    if (!outcome) {
        const ChatFailure &f = outcome.error();
        switch (f.kind) {
        case ChatFailure::BadUrl:
            return LookupReply::failure(
                502, ServiceError::Kind::Transport,
                QStringLiteral("AI 服务地址无效：应为 http:// 或 https:// 开头的地址（设置 → AI 服务）"));
        case ChatFailure::BadProxy:
            return LookupReply::failure(502, ServiceError::Kind::Transport,
                                        QStringLiteral("网络代理地址无效：%1").arg(f.detail));
        case ChatFailure::Unreachable:
            return LookupReply::failure(502, ServiceError::Kind::Transport,
                                        QStringLiteral("无法连接 AI 服务 %1：服务未运行或网络不通").arg(hostOf(s)));
        case ChatFailure::Timeout:
            // Rounds up to whole seconds: a count of 1500 is shown as 2, and 30000 as 30.
            return LookupReply::failure(
                504, ServiceError::Kind::Timeout,
                QStringLiteral("AI 服务在 %1 秒内没有回答，请稍后再试").arg((s.timeout.count() + 999) / 1000));
        case ChatFailure::Dropped:
            return LookupReply::failure(502, ServiceError::Kind::Transport,
                                        QStringLiteral("AI 服务 %1 中断了连接，请稍后再试").arg(hostOf(s)));
        case ChatFailure::Tls:
            return LookupReply::failure(
                502, ServiceError::Kind::Transport,
                QStringLiteral("与 AI 服务 %1 的加密连接失败：证书无效或不受信任").arg(hostOf(s)));
        case ChatFailure::TooLarge:
            return LookupReply::failure(502, ServiceError::Kind::BadBody,
                                        QStringLiteral("AI 的回答无法使用：回答过大"));
        case ChatFailure::Cancelled: return cancelledReply();
        case ChatFailure::Stopped:
            return LookupReply::failure(503, ServiceError::Kind::Transport, QStringLiteral("AI 请求已取消"));
        case ChatFailure::Other:
            return LookupReply::failure(502, ServiceError::Kind::Transport,
                                        QStringLiteral("AI 请求失败：%1").arg(f.detail.left(200)));
        }
    }
    const ChatResponse &r = *outcome;
    const QString message = providerMessage(r.body, s);
    // The colon comes with the provider's message, so an empty message leaves no dangling
    // punctuation.
    const QString said = message.isEmpty() ? QString() : QStringLiteral("：") + message;
    switch (r.status) {
    case 401:
    case 403:
        return LookupReply::failure(
            502, ServiceError::Kind::Unauthorized,
            QStringLiteral("AI 服务拒绝了 API 密钥（HTTP %1），请在设置 → AI 服务中检查密钥").arg(r.status));
    case 404:
        return LookupReply::failure(502, ServiceError::Kind::UnknownModel,
                                    QStringLiteral("AI 服务找不到模型“%1”或接口（HTTP 404），请检查服务地址和模型名称")
                                        .arg(s.modelName.left(80)));
    case 429: {
        QString text = QStringLiteral("AI 服务的额度已用完或请求过于频繁（HTTP 429）");
        const qint64 wait = retrySeconds(r.retryAfter);
        if (wait >= 0)
            text += QStringLiteral("，请 %1 秒后再试").arg(wait);
        // An unknown wait is passed on as -1, and a huge one is capped at INT_MAX so that the cast
        // cannot overflow.
        return LookupReply::failure(429, ServiceError::Kind::RateLimited, text + said,
                                    int(std::min<qint64>(wait, INT_MAX)));
    }
    default: break;
    }
    if (r.status >= 500)
        return LookupReply::failure(502, ServiceError::Kind::HttpStatus,
                                    QStringLiteral("AI 服务暂时不可用（HTTP %1）%2").arg(r.status).arg(said));
    return LookupReply::failure(502, ServiceError::Kind::HttpStatus,
                                QStringLiteral("AI 服务拒绝了请求（HTTP %1）%2").arg(r.status).arg(said));
}

void AiSentenceService::answer(const SentenceRequest &request, ReplyHandler done)
{
    // One snapshot serves the cache key, the call and any error text, so a change of settings
    // during the request cannot mix two providers.
    const AiSettings s = settings();
    if (!s.configured())
        return done(UnconfiguredSentenceService::reply(request));
    const QByteArray key = cacheKey(request, s);
    const LookupControlPtr &control = request.control;
    // The cache comes before the cancel check, so even a cancelled request gets an answer that is
    // already there. Only AI answers are inserted, hence the author.
    if (auto cached = m_cache->find(key)) {
        if (control)
            control->setAuthor(LookupControl::Author::Ai);
        return done(LookupReply::answered(std::move(*cached)));
    }
    if (control && control->cancelled())
        return done(cancelledReply());

    // The waiter owns the control, and the control keeps the cancel hook. The hook therefore holds
    // the waiter weakly; a strong pointer would close a cycle.
    auto waiter = std::make_shared<Waiter>(Waiter{std::move(done), control, request.abandoned});
    // Given up: out of the call's waiters (the transfer goes when none is left), answered now.
    // The hook lives as long as the caller's control: it must not keep the client alive (the
    // client's last owner would then be its own I/O thread).
    const auto giveUp = [open = m_open, weakClient = std::weak_ptr<ChatClient>(m_client), key,
                         w = std::weak_ptr<Waiter>(waiter)] {
        // Fails once the waiter has been answered and released, in which case there is nothing
        // left to cancel.
        const std::shared_ptr<Waiter> me = w.lock();
        if (!me)
            return;
        {
            // The finished call takes its waiters under this same mutex, so either this hook or
            // the completion finds the waiter, not both.
            std::lock_guard lock(open->mutex);
            auto it = open->calls.find(key);
            if (it == open->calls.end())
                return; // answered already
            auto &list = it->second.waiters;
            const auto pos = std::find(list.begin(), list.end(), me);
            if (pos == list.end())
                return;
            list.erase(pos);
            // Others may still want the answer, so the transfer is cancelled only when the last
            // waiter leaves. Erasing the entry lets the next equal question start a new call.
            if (list.empty()) {
                if (const std::shared_ptr<ChatClient> client = weakClient.lock())
                    client->cancel(it->second.id);
                open->calls.erase(it);
            }
        }
        // Called after the mutex is released, because a handler that asks again would lock it a
        // second time in answer().
        me->done(cancelledReply());
    };
    const bool atOnce = !control || control->aiPause().count() <= 0;

    // The same question already on its way (a tab switched away and back): wait for it.
    {
        // Held from the search until the new call is entered; otherwise two equal questions could
        // both find nothing and both be posted.
        std::unique_lock lock(m_open->mutex);
        auto it = m_open->calls.find(key);
        if (it != m_open->calls.end()) {
            it->second.waiters.push_back(waiter);
            // The open call may still be sitting out the pause of the request that made it; a
            // waiter without a pause brings it forward.
            if (atOnce && !it->second.started)
                m_client->startNow(it->second.id);
            // Copied under the lock and delivered after it, so a late joiner sees the text so far
            // without waiting for the next chunk.
            const QString partial = it->second.partial;
            lock.unlock();
            if (control) {
                if (!partial.isEmpty())
                    control->partial(partial);
                control->onCancel(giveUp);
            }
            return;
        }

        const AiTask task = aiTaskFor(request);
        OpenCall &open = m_open->calls[key];
        open.waiters.push_back(waiter);
        // The callbacks are built before post() returns the id, so they share this pointer. They
        // read it only after locking the mutex, which is held here until the id is stored.
        auto callId = std::make_shared<ChatClient::CallId>(0); // set below, under the lock
        ChatCall call{
            s.endpoint().toUtf8(),
            chatRequestBody(s.modelName.trimmed(), task, lookupToneName(request.tone), request.source, request.text),
            s.apiKey.trimmed().toUtf8(),
            s.proxy,
            s.connectTimeout,
            s.timeout};
        call.accept = "text/event-stream, application/json";
        // When atOnce is false there is a control, so the dereference needs no check of its own.
        call.startAfter = atOnce ? std::chrono::milliseconds(0) : control->aiPause();
        call.abandoned = [open = m_open, key] { return open->abandoned(key); };
        call.onStart = [open = m_open, usage = m_usage, key, callId] {
            usage->sent();
            std::lock_guard lock(open->mutex);
            // The same question may have been given up and asked again under the same key;
            // comparing ids stops the old call from marking the new entry.
            if (auto it = open->calls.find(key); it != open->calls.end() && it->second.id == *callId)
                it->second.started = true;
        };
        // Translations and polished texts are shown while they grow; lists of candidates or
        // examples wait for the complete answer.
        if (aiTaskRow(task).shape == AiShape::Text) {
            const QString field =
                task == AiTask::Translate ? QStringLiteral("translation") : QStringLiteral("polished");
            const QString other =
                task == AiTask::Translate ? QStringLiteral("polished") : QStringLiteral("translation");
            auto stream = std::make_shared<ChatStream>();
            call.onData = [open = m_open, key, callId, stream, field, other](QByteArrayView bytes) {
                if (!stream->feed(bytes))
                    return;
                const QString text = partialStringField(stream->content(), field, other);
                // The controls are collected under the lock but called without it, since a
                // control's cancel hook locks the same mutex.
                std::vector<LookupControlPtr> controls;
                {
                    std::lock_guard lock(open->mutex);
                    auto it = open->calls.find(key);
                    if (it == open->calls.end() || it->second.id != *callId || text.isEmpty()
                        || text == it->second.partial)
                        return;
                    // Holds the whole text so far, not the last piece, which is why a joiner can
                    // be given it as it stands. An unchanged text was filtered out above, sparing
                    // the controls a repeat.
                    it->second.partial = text;
                    for (const auto &w : it->second.waiters)
                        if (w->control)
                            controls.push_back(w->control);
                }
                for (const LookupControlPtr &c : controls)
                    c->partial(text);
            };
        }
        open.id = *callId = m_client->post(
            std::move(call),
            [cache = m_cache, open = m_open, usage = m_usage, s, key, task, callId,
             fallback = request.dictionaryAnswer](ChatOutcome outcome) {
                // The answer is checked away from the client's I/O thread (see ReadQueue).
                ReadQueue::post([cache, open, usage, s, key, task, callId, fallback, outcome = std::move(outcome)] {
                    // Counted before the check for a given-up call, as the tokens were spent
                    // whether or not someone still waits.
                    if (outcome)
                        usage->used(outcome->body);
                    std::vector<std::shared_ptr<Waiter>> waiters;
                    {
                        std::lock_guard lock(open->mutex);
                        auto it = open->calls.find(key);
                        // Either the entry is gone or a newer call has taken the key; its waiters
                        // belong to that call and must not be answered here.
                        if (it == open->calls.end() || it->second.id != *callId)
                            return; // given up by everyone
                        waiters = std::move(it->second.waiters);
                        open->calls.erase(it);
                    }
                    LookupReply reply;
                    if (outcome && outcome->status == 200) {
                        auto body = readAnswer(task, outcome->body, fallback);
                        if (body) {
                            // Failures and dictionary fallbacks are not cached, so asking again
                            // gives the provider another try. The insert comes first because the
                            // next line moves the answer away.
                            cache->insert(key, *body);
                            reply = LookupReply::answered(std::move(*body));
                        } else {
                            reply = LookupReply::failure(502, ServiceError::Kind::BadBody,
                                                         QStringLiteral("AI 的回答无法使用：%1").arg(body.error()));
                        }
                    } else {
                        reply = errorReply(outcome, s);
                    }
                    // A word feature the AI could not give: the dictionary's own answer.
                    const bool fromAi = reply.status == 200;
                    // If the provider replies 429 to an antonym request, for example, the waiters
                    // get the dictionary's answer with status 200 and Dictionary as its author.
                    // Requests without a dictionary answer see the error itself.
                    if (reply.status != 200 && fallback)
                        reply = LookupReply::answered(*fallback);
                    // The mutex is free again by now, so handlers may start new questions; every
                    // waiter receives the same reply.
                    for (const auto &w : waiters) {
                        if (w->control && reply.status == 200)
                            w->control->setAuthor(fromAi ? LookupControl::Author::Ai
                                                         : LookupControl::Author::Dictionary);
                        w->done(reply);
                    }
                });
            });
    }
    // Registered outside the block above, because the hook locks the mutex that the block holds.
    if (control)
        control->onCancel(giveUp);
}

bool AiSentenceService::OpenCalls::abandoned(const QByteArray &key)
{
    // True only if every waiter has a flag and has set it; one waiter without a flag keeps the
    // call wanted. A key with no entry counts as not abandoned.
    std::lock_guard lock(mutex);
    const auto it = calls.find(key);
    if (it == calls.end())
        return false;
    return std::all_of(it->second.waiters.begin(), it->second.waiters.end(),
                       [](const std::shared_ptr<Waiter> &w) { return w->abandoned && w->abandoned->load(); });
}

// Tries the settings it is given, not the stored ones, by translating "Hello". It goes past the
// cache and the open calls, so a success proves a real round trip; the request still counts in
// today's usage.
void AiSentenceService::probe(const AiSettings &settings, ProbeDone done)
{
    if (!settings.configured())
        return done(std::unexpected(QStringLiteral("请填写服务地址和模型名称")));
    ChatCall call{settings.endpoint().toUtf8(),
                  chatRequestBody(settings.modelName.trimmed(), AiTask::Translate, QStringLiteral("concise"),
                                  QStringLiteral("en"), QStringLiteral("Hello")),
                  settings.apiKey.trimmed().toUtf8(),
                  settings.proxy,
                  settings.connectTimeout,
                  settings.timeout};
    call.accept = "text/event-stream, application/json";
    call.onStart = [usage = m_usage] { usage->sent(); };
    const auto started = std::chrono::steady_clock::now();
    m_client->post(std::move(call), [settings, started, usage = m_usage, done = std::move(done)](ChatOutcome outcome) {
        // Taken as soon as the response arrives, so time spent waiting in ReadQueue or reading the
        // answer is not reported as the provider's.
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        ReadQueue::post([settings, elapsed, usage, done, outcome = std::move(outcome)] {
            if (outcome)
                usage->used(outcome->body);
            if (!outcome || outcome->status != 200)
                return done(std::unexpected(errorReply(outcome, settings).message));
            // Status 200 alone is not enough: some other web server at that address could send it
            // too, so the answer must also be readable as a translation.
            if (auto body = readAnswer(AiTask::Translate, outcome->body, {}); !body)
                return done(std::unexpected(QStringLiteral("AI 的回答无法使用：%1").arg(body.error())));
            done(elapsed);
        });
    });
}

} // namespace wl
