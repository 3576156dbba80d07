/*
 * Runs the pick window's lookups, the newest replacing the one before, and publishes their
 * progress through notifying properties. `lookup` starts the coroutine `runLookup` without waiting
 * for it; that clears the old answer, awaits `query` and reports the outcome, while `query` can
 * also be awaited directly. After a suspension two marks tell a stale coroutine from the current
 * one: the token in `m_uuid` for queries and the counter `m_lookups` for lookups.
 */
#include "assistant/PickStore.h"

#include "assistant/HostChannel.h"
#include "assistant/LookupClient.h"
#include "assistant/LookupToken.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace wl {

PickStore::PickStore(HostChannel &host, LookupClient &client, GlobalStore &global, SettingStore &settings,
                     QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_client(client)
    , m_global(global)
    , m_settings(settings)
{
}

void PickStore::setSource(const QString &v)
{
    if (m_source == v)
        return;
    // isZH is derived from the source, so its old value is taken before the assignment; going from
    // "en" to "fr" signals the source alone.
    const bool wasZH = isZH();
    m_source = v;
    Q_EMIT sourceUpdated();
    if (wasZH != isZH())
        Q_EMIT isZHUpdated();
}

void PickStore::setRemote(const QJsonObject &v)
{
    if (m_answer.json() == v)
        return;
    applyAnswer(lookupAnswerFromJson(v), v);
}

void PickStore::applyAnswer(LookupAnswer answer, std::optional<QJsonObject> json)
{
    const AnswerState::Changes changes = m_answer.apply(std::move(answer), std::move(json));
    if (!changes.answer)
        return;
    Q_EMIT remoteUpdated();
    if (changes.word)
        Q_EMIT isWordUpdated();
}

void PickStore::start()
{
    setRemote(QJsonObject());
}

QCoro::Task<ServiceResult<void>> PickStore::query(QString text)
{
    setSource(LookupClient::detect(text));
    const QString token = newLookupToken();
    // The new token is in place before the old control is cancelled, so an older query that
    // resumes finds its own token outdated and leaves the state alone.
    setUuid(token);
    if (LookupControlPtr old = std::exchange(m_control, nullptr))
        old->cancel();
    m_streamText = QString();
    auto named = lookupRequestFromNames(m_model.value(), m_kind, m_engine, u"");
    if (!named)
        co_return failWith(ServiceError::Kind::BadRequest, named.error(), 400);
    LookupRequest request = std::move(*named);
    request.text = text;

    QPointer<PickStore> self(this);
    auto control = std::make_shared<LookupControl>(std::chrono::milliseconds(0), [self, token](const QString &soFar) {
        // Through the application object: the store may be going away on its own thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, token, soFar] {
                if (self && token == self->m_uuid.value())
                    self->m_streamText = soFar;
            },
            Qt::QueuedConnection);
    });
    m_control = control;
    request.control = control;
    ServiceResult<LookupAnswer> answer = co_await m_client.request(std::move(request));
    // The store may be gone after the await, so `self` is tested before any member is read.
    const bool latest = self && token == m_uuid.value();
    if (latest) {
        m_control.reset();
        m_streamText = QString();
    }
    if (!answer) {
        if (latest)
            Q_EMIT queryEnded();
        co_return failWith(answer.error());
    }
    if (latest) {
        // The answer is stored before `loading` drops, so a view reacting to that change already
        // finds it.
        applyAnswer(std::move(*answer));
        setLoading(false);
        Q_EMIT queryEnded();
    }
    co_return {};
}

void PickStore::lookup(const QString &text)
{
    runLookup(text);
}

QCoro::Task<> PickStore::runLookup(QString text)
{
    // Each call takes the next number: with calls 1 and 2 running, 1 resumes, sees 2 and ends
    // without reporting.
    const quint64 mine = ++m_lookups;
    start();
    setLoading(true);
    setErrorValue(ServiceError());
    QPointer<PickStore> self(this);
    const ServiceResult<void> done = co_await query(std::move(text));
    if (!self || mine != m_lookups)
        co_return;
    setLoading(false);
    setErrorValue(done ? ServiceError() : done.error());
    Q_EMIT finished(done.has_value());
}

void PickStore::setErrorValue(const ServiceError &error)
{
    bool changed = false;
    m_answer.setError(error, &changed);
    if (changed)
        Q_EMIT errorUpdated();
}

void PickStore::resize(const QVariantMap &size)
{
    resize(size.value(QStringLiteral("width")).toDouble(), size.value(QStringLiteral("height")).toDouble());
}

void PickStore::resize(double width, double height)
{
    // std::clamp would hand a NaN back unchanged, so non-finite values become 0 first. Width 500
    // and height 0 end as 400 and 120, which makes a window of 425 × 165.
    if (!std::isfinite(width) || width < 0)
        width = 0;
    if (!std::isfinite(height) || height < 0)
        height = 0;
    width = std::clamp(width, minWidth, maxWidth);
    if (height == 0)
        height = emptyHeight;
    m_host.setWindowSize(QSizeF(width + marginWidth, height + marginHeight));
}

} // namespace wl
