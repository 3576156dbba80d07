#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace wl {

// Shortest edit script between two token sequences (Myers' O(ND) algorithm) with a fixed
// tie-break, so that the same inputs always give the same script:
//  - paths are extended diagonal by diagonal for d = 1, 2, …, and k = −d, −d+2, …, d;
//  - a path on diagonal k comes from the addition path on k−1 unless that one cannot add, or the
//    removal path on k+1 can remove and lies strictly further along the new sequence; on a tie
//    the addition wins;
//  - after each step the path slides over equal tokens, which form one common component.
// Tokens are given as integer keys; two tokens are equal exactly when their keys are equal.
//
// Paths share their component lists (a persistent list with reference counts), so time is
// O((N+M)·D) and memory stays proportional to the live paths, not to D².
class EditScript
{
public:
    enum class Kind : std::uint8_t { Common, Added, Removed };
    struct Component {
        int count = 0;
        Kind kind = Kind::Common;
        friend bool operator==(const Component &, const Component &) = default;
    };

    struct Outcome {
        // True when sliding from the start consumes both sequences whole (this includes two
        // empty sequences); `components` is then empty.
        bool identical = false;
        std::vector<Component> components; // in order from the start of both sequences
        // The search stopped at `maxCost` steps without a script (`components` empty).
        bool overBudget = false;
    };

    // `maxCost` bounds the work (paths extended plus tokens slid over); negative: none.
    static Outcome compute(std::span<const std::uint32_t> oldKeys, std::span<const std::uint32_t> newKeys,
                           std::int64_t maxCost = -1);
};

} // namespace wl
