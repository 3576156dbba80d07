#pragma once

#include "core/ServiceError.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace wl {

// What a lookup asks for besides the plain answer. One vocabulary for the lookup client (which
// sends the names) and the engine (which reads them).
enum class LookupKind { Prefix, Suggestion, Form, Antonym, Example };

// "prefix", "suggestion", "form", "antonym", "example".
QString lookupKindName(LookupKind kind);
// The kind of a name; an empty name is Prefix; nullopt for any other text.
std::optional<LookupKind> lookupKindFromName(QStringView name);

// One request of the lookup service: GET <base>/<model>?kind=&engine=&tone=&query=.
// `query` holds the raw bytes of the decoded parameter; they are checked by the engine.
struct LookupRequest {
    QString model;  // "translation" or "polish"
    QString kind;   // "prefix", "suggestion", "form", "antonym", "example"
    QString engine; // "ai" or ""
    QString tone;   // "concise", "friendly", "professional" (empty: "concise")
    QByteArray query;
    // Set by the asker once nobody waits for the answer any more (a client that went away);
    // a service call made for the request may then be given up. Null: never.
    std::shared_ptr<const std::atomic<bool>> abandoned;
};

// The answer, in the form HTTP serves it: status 200 with a LookupResult JSON object, or an
// error status with a short Chinese text that the launcher shows after
// "服务请求失败：Error: request: ". An error may name its kind (a provider's bad key, rate limit,
// unknown model …); without one, toError() reads the kind from the status.
struct LookupReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";
    ServiceError::Kind kind = ServiceError::Kind::None; // None: read from the status
    int retryAfterSeconds = -1;

    static LookupReply json(QByteArray body) { return {200, std::move(body), "application/json; charset=utf-8"}; }
    static LookupReply error(int status, const QString &message)
    {
        return {status, message.toUtf8(), "text/plain; charset=utf-8"};
    }
    // An error of a known kind, served with `status` (a provider's 401 is no 401 of ours: pass
    // the status the caller should see, e.g. 502).
    static LookupReply failure(int status, ServiceError::Kind kind, const QString &message, int retryAfter = -1)
    {
        return {status, message.toUtf8(), "text/plain; charset=utf-8", kind, retryAfter};
    }

    bool ok() const { return status == 200; }
    // The typed form of an error reply: its own kind when it has one, else by status:
    // 400/413 BadRequest, 429 RateLimited, 501 Unconfigured, 503 Engine, 504 Timeout, any
    // other HttpStatus. detail = the body's text, httpStatus = status.
    ServiceError toError() const;
};

} // namespace wl
