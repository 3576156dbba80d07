#pragma once

#include "core/LookupControl.h"
#include "core/ServiceError.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

namespace wl {

// One lookup as it goes to a service, with the settings already applied (the engine is "ai"
// when the user wants AI answers, the tone is the user's).
struct LookupQuery {
    QString model;  // "translation" or "polish"
    QString kind;   // "prefix", "suggestion", "form", "antonym", "example"
    QString engine; // "ai" or ""
    QString tone;   // "concise", "friendly", "professional"
    QString text;
    // The caller's hold on the lookup (give up, streamed AI text, AI pause); may be null.
    // Services that cannot use it ignore it.
    LookupControlPtr control;
};

// A service's answer as it came: the text of a LookupResult JSON object, UTF-8.
struct LookupBody {
    QByteArray utf8;
};

// Where the lookup client's requests go: the built-in dictionary in this process
// (EngineLookupService) or a lookup service over HTTP (HttpLookupService).
// Thread: the front end's (UI) thread; calls are independent and any number may be in flight.
class LookupService
{
public:
    virtual ~LookupService() = default;

    // What the console log names for `query` after "[API] REQUEST " (the URL for HTTP).
    virtual QString describe(const LookupQuery &query) const = 0;

    // The answer as the service gave it: the text of a LookupResult JSON object (UTF-8), or
    // a typed error (transport, timeout, HTTP status, engine failure …). Not parsed here.
    virtual QCoro::Task<ServiceResult<LookupBody>> fetch(LookupQuery query) = 0;
};

} // namespace wl
