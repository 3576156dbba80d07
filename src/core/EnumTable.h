#pragma once

#include <cstddef>

namespace wl {

// Whether a table of rows, one per value of an enum, holds them in the order of the enum (row i
// for value i), so that a value's row is found by its number. For a static_assert next to the
// table. Pure.
template <class Row, std::size_t N, class Enum>
constexpr bool rowsInEnumOrder(const Row (&rows)[N], Enum Row::*value)
{
    for (std::size_t i = 0; i < N; ++i)
        if (std::size_t(rows[i].*value) != i)
            return false;
    return true;
}

} // namespace wl
