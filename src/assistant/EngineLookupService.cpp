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
    QPromise<ServiceResult<LookupAnswer>> promise;
    std::atomic_bool answered = false;

    void answer(ServiceResult<LookupAnswer> outcome)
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

QString EngineLookupService::describe(const LookupRequest &request) const
{
    return HttpLookupService::buildUrl(QStringLiteral("builtin:"), request);
}

QCoro::Task<ServiceResult<LookupAnswer>> EngineLookupService::fetch(LookupRequest request, QByteArray *received)
{
    auto pending = std::make_shared<Pending>();
    pending->promise.start();
    QFuture<ServiceResult<LookupAnswer>> future = pending->promise.future();
    QMetaObject::invokeMethod(
        m_worker,
        [engine = m_engine, request = std::move(request), pending]() {
            engine->lookupAsync(request, [pending](LookupReply reply) {
                if (reply.ok())
                    pending->answer(std::move(reply.answer));
                else
                    pending->answer(failWith(reply.toError()));
            });
        },
        Qt::QueuedConnection);
    pending.reset(); // the worker's job (and, for AI lookups, the sentence service) owns it now
    ServiceResult<LookupAnswer> answer = co_await future;
    if (received && answer)
        *received = lookupAnswerJson(*answer);
    co_return answer;
}

} // namespace wl
