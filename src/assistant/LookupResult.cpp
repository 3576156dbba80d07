#include "assistant/LookupResult.h"

#include <QJsonArray>

namespace wl {

QJsonArray LookupResult::candidates() const
{
    return json.value(QStringLiteral("candidates")).toArray();
}

QJsonArray LookupResult::translations() const
{
    return json.value(QStringLiteral("translations")).toArray();
}

QJsonArray LookupResult::examples() const
{
    return json.value(QStringLiteral("examples")).toArray();
}

} // namespace wl
