/*
 * Sorts HTTP statuses into error kinds and builds the error text from kind and detail.
 */
#include "core/ServiceError.h"

namespace wl {

ServiceError ServiceError::fromHttpStatus(int status, QString detail, int retryAfter)
{
    Kind kind = Kind::HttpStatus;
    if (status == 401 || status == 403)
        kind = Kind::Unauthorized;
    else if (status == 429)
        kind = Kind::RateLimited;
    // Only a 429 keeps the wait time: a 503 with retryAfter 30 stores -1.
    return ServiceError(kind, std::move(detail), status, kind == Kind::RateLimited ? retryAfter : -1);
}

QString ServiceError::message() const
{
    if (kind == Kind::None)
        return QString();
    if (kind == Kind::BadBody)
        return QStringLiteral("Error: ") + detail;
    return QStringLiteral("Error: request: ") + detail;
}

} // namespace wl
