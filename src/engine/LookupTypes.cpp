#include "engine/LookupTypes.h"

namespace wl {

QString lookupKindName(LookupKind kind)
{
    switch (kind) {
    case LookupKind::Prefix: return QStringLiteral("prefix");
    case LookupKind::Suggestion: return QStringLiteral("suggestion");
    case LookupKind::Form: return QStringLiteral("form");
    case LookupKind::Antonym: return QStringLiteral("antonym");
    case LookupKind::Example: return QStringLiteral("example");
    }
    return QStringLiteral("prefix");
}

std::optional<LookupKind> lookupKindFromName(QStringView name)
{
    if (name.isEmpty() || name == u"prefix")
        return LookupKind::Prefix;
    if (name == u"suggestion")
        return LookupKind::Suggestion;
    if (name == u"form")
        return LookupKind::Form;
    if (name == u"antonym")
        return LookupKind::Antonym;
    if (name == u"example")
        return LookupKind::Example;
    return std::nullopt;
}

ServiceError LookupReply::toError() const
{
    ServiceError::Kind k = kind;
    if (k == ServiceError::Kind::None) {
        switch (status) {
        case 400:
        case 413: k = ServiceError::Kind::BadRequest; break;
        case 429: k = ServiceError::Kind::RateLimited; break;
        case 501: k = ServiceError::Kind::Unconfigured; break;
        case 503: k = ServiceError::Kind::Engine; break;
        case 504: k = ServiceError::Kind::Timeout; break;
        default: k = ServiceError::Kind::HttpStatus; break;
        }
    }
    return ServiceError(k, QString::fromUtf8(body), status,
                        k == ServiceError::Kind::RateLimited ? retryAfterSeconds : -1);
}

} // namespace wl
