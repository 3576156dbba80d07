#pragma once

#include "assistant/LookupService.h"

#include <memory>

class QObject;
class QThread;

namespace wl {

class LookupEngine;

// The built-in dictionary, answered in this process: no port, no token, no HTTP. Each lookup
// is handed to one worker thread, which runs the engine and posts the outcome back; the
// engine answers words in tens of microseconds on the worker and hands sentences and AI
// lookups to its sentence service, whose answers arrive later from the service's own thread
// without holding the worker.
// Thread: construct, fetch and destroy on the UI thread. The engine is shared and must allow
// calls from the worker (it does). Destruction stops the worker after its current lookup;
// lookups still waiting for an answer then fail (Transport).
class EngineLookupService final : public LookupService
{
public:
    explicit EngineLookupService(std::shared_ptr<const LookupEngine> engine);
    ~EngineLookupService() override;
    EngineLookupService(const EngineLookupService &) = delete;
    EngineLookupService &operator=(const EngineLookupService &) = delete;

    // "builtin:/<model>?kind=…&engine=…&tone=…&query=…" (the URL shape of the HTTP service).
    QString describe(const LookupRequest &request) const override;
    QCoro::Task<ServiceResult<LookupAnswer>> fetch(LookupRequest request, QByteArray *received = nullptr) override;

    const std::shared_ptr<const LookupEngine> &engine() const { return m_engine; }

private:
    std::shared_ptr<const LookupEngine> m_engine;
    QThread *m_thread = nullptr;
    QObject *m_worker = nullptr; // lives in m_thread; runs the engine
};

} // namespace wl
