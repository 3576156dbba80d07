#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

#include <expected>

namespace wl {

// Why a call to a service failed: the lookup service (over HTTP or in process), the relay
// under it, the offline dictionary, or an AI provider behind the engine. The kind says what
// went wrong so a view can tell a bad key from a timeout; `detail` is the cause in words
// (a transport message, the body of a refused answer, a parser message), never a finished
// sentence for the user. The texts users read are made once, at the edge: message() gives
// the lookup client's text, which the views frame ("服务请求失败：…", "…, err: …").
//
// Which kind to choose:
//   Transport     no answer came: connection refused, name not resolved, TLS, proxy, bad URL,
//                 client shut down
//   Timeout       no complete answer within the time limit
//   HttpStatus    the service answered with a status other than 200 that no kind below
//                 names (httpStatus set; detail = the answer's text)
//   BadBody       an answer came but cannot be used (not JSON, or an AI answer with no text)
//   Unauthorized  the credentials were refused (401 / 403: missing or wrong key or token)
//   RateLimited   too many requests (429); retryAfterSeconds when the service said
//   UnknownModel  the service does not know the model asked for (an AI provider's 404)
//   Unconfigured  no service is set up for this request (AI lookups without an AI service)
//   BadRequest    the request was refused as malformed (unknown kind, text too long, 400/413)
//   Engine        the built-in engine failed (the dictionary cannot be opened, 503)
class ServiceError
{
    Q_GADGET
public:
    enum class Kind {
        None, // no error: the value stores keep while the last lookup succeeded
        Transport,
        Timeout,
        HttpStatus,
        BadBody,
        Unauthorized,
        RateLimited,
        UnknownModel,
        Unconfigured,
        BadRequest,
        Engine,
    };
    Q_ENUM(Kind)

    Kind kind = Kind::None;
    QString detail;
    int httpStatus = 0;         // the status the failing party answered with; 0 when none
    int retryAfterSeconds = -1; // RateLimited: when to try again, if the service said; else -1

    ServiceError() = default;
    ServiceError(Kind k, QString d, int status = 0, int retryAfter = -1)
        : kind(k)
        , detail(std::move(d))
        , httpStatus(status)
        , retryAfterSeconds(retryAfter)
    {
    }

    // The kind an HTTP status other than 200 stands for: 401/403 Unauthorized, 429
    // RateLimited, anything else HttpStatus. `detail` is the answer's text.
    static ServiceError fromHttpStatus(int status, QString detail, int retryAfter = -1);

    // The lookup client's error text, as users have always read it: "Error: " and the cause,
    // where a failure of the request itself (anything but BadBody) reads
    // "Error: request: <detail>" and an unreadable answer "Error: <parser message>".
    QString message() const;

    friend bool operator==(const ServiceError &, const ServiceError &) = default;
};

// An outcome that fails with a typed service error.
template <class T>
using ServiceResult = std::expected<T, ServiceError>;

inline std::unexpected<ServiceError> failWith(ServiceError::Kind kind, QString detail, int status = 0)
{
    return std::unexpected<ServiceError>(ServiceError(kind, std::move(detail), status));
}

inline std::unexpected<ServiceError> failWith(ServiceError error)
{
    return std::unexpected<ServiceError>(std::move(error));
}

} // namespace wl

Q_DECLARE_METATYPE(wl::ServiceError)
