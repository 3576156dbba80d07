#pragma once

#include "core/ServiceError.h"
#include "engine/LookupTypes.h"

#include <QString>

#include <QCoro/QCoroTask>

namespace wl {

// Where the lookup client's requests go: the built-in dictionary in this process
// (EngineLookupService) or a lookup service over HTTP (HttpLookupService). Both take the
// request as it is, with the settings already applied (the AI allowed when the user wants AI
// answers, the user's tone), and answer with the typed answer; only the HTTP service reads
// and writes the interface's text.
// Thread: the front end's (UI) thread; calls are independent and any number may be in flight.
class LookupService
{
public:
    virtual ~LookupService() = default;

    // What the console log names for `request` after "[API] REQUEST " (the URL for HTTP).
    virtual QString describe(const LookupRequest &request) const = 0;

    // The answer, or a typed error (transport, timeout, HTTP status, engine failure, an answer
    // that could not be read …). `received`, when not null, gets the answer's JSON as the
    // service gave it (for HTTP the body as it came); it must outlive the call.
    virtual QCoro::Task<ServiceResult<LookupAnswer>> fetch(LookupRequest request, QByteArray *received = nullptr) = 0;
};

} // namespace wl
