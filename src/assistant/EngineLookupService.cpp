#include "assistant/EngineLookupService.h"

#include "assistant/HttpLookupService.h"
#include "engine/LookupEngine.h"

#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPromise>
#include <QThread>

#include <QCoro/QCoroFuture>

namespace wl {

namespace {

// Completes a promise exactly once, from whichever thread answers; a lookup never answered
// (the worker stopped first) fails instead of leaving its caller waiting.
struct Pending {
    QPromise<ServiceResult<LookupBody>> promise;
    std::atomic_bool answered = false;

    void answer(ServiceResult<LookupBody> outcome)
    {
        if (answered.exchange(true))
            return;
        promise.addResult(std::move(outcome));
        promise.finish();
    }
    ~Pending() { answer(failWith(ServiceError::Kind::Transport, QStringLiteral("内置词典已停止"))); }
};

} // namespace

EngineLookupService::EngineLookupService(std::shared_ptr<const LookupEngine> engine)
    : m_engine(std::move(engine))
    , m_thread(new QThread)
    , m_worker(new QObject)
{
    m_thread->setObjectName(QStringLiteral("dictionary"));
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

EngineLookupService::~EngineLookupService()
{
    m_thread->quit();
    m_thread->wait();
    delete m_worker; // its thread has ended: nothing runs in it any more
    delete m_thread;
}

QString EngineLookupService::describe(const LookupQuery &query) const
{
    return HttpLookupService::buildUrl(QStringLiteral("builtin:"), query);
}

QCoro::Task<ServiceResult<LookupBody>> EngineLookupService::fetch(LookupQuery query)
{
    auto pending = std::make_shared<Pending>();
    pending->promise.start();
    QFuture<ServiceResult<LookupBody>> future = pending->promise.future();
    LookupRequest request{query.model, query.kind, query.engine, query.tone, query.text.toUtf8(), {}, query.control};
    QMetaObject::invokeMethod(
        m_worker,
        [engine = m_engine, request = std::move(request), pending]() {
            engine->lookupAsync(request, [pending](LookupReply reply) {
                if (reply.ok())
                    pending->answer(LookupBody{std::move(reply.body)});
                else
                    pending->answer(failWith(reply.toError()));
            });
        },
        Qt::QueuedConnection);
    pending.reset(); // the worker's job (and, for AI lookups, the sentence service) owns it now
    co_return co_await future;
}

} // namespace wl
