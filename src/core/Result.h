#pragma once

#include <QString>

#include <expected>
#include <utility>

namespace wl {

// Outcome of an operation that can fail with a user-facing message.
template <class T>
using Result = std::expected<T, QString>;

inline std::unexpected<QString> fail(QString message)
{
    return std::unexpected<QString>(std::move(message));
}

} // namespace wl
