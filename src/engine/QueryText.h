#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace wl {

// The longest query the engine accepts, in UTF-16 code units.
inline constexpr qsizetype kMaxQueryLength = 5000;

// A checked query: valid UTF-8, control characters turned into spaces, white space runs
// collapsed, trimmed. The error carries the HTTP status to answer with (400 or 413).
struct QueryError {
    int status;
    QString message;
};

std::expected<QString, QueryError> checkedQuery(const QByteArray &utf8);
// The same for a text already decoded (400 never: only the length can be wrong).
std::expected<QString, QueryError> checkedQuery(QStringView text);

} // namespace wl
