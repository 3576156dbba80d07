#include "assistant/diff/EditScript.h"

#include <algorithm>

namespace wl {

namespace {

constexpr int kNone = -1;

// Component lists shared between paths: each node points at the component before it. A node
// is freed as soon as no path and no later node refers to it.
class ComponentPool
{
public:
    // Appends one step of `kind` to the list ending at `last`, whose reference the caller
    // hands over; returns the new list end, owned by the caller. A step of the same kind as the
    // last component raises its count (in place when nobody else shares that node).
    int pushStep(int last, EditScript::Kind kind)
    {
        if (last != kNone && m_nodes[last].kind == kind) {
            Node &n = m_nodes[last];
            if (n.refs == 1) {
                ++n.count;
                return last;
            }
            const int prev = n.prev;
            const int count = n.count + 1;
            retain(prev);
            release(last);
            return make(prev, count, kind);
        }
        return make(last, 1, kind);
    }

    // Appends a new component of `count` tokens; same ownership rule as pushStep.
    int append(int last, int count, EditScript::Kind kind) { return make(last, count, kind); }

    void retain(int node)
    {
        if (node != kNone)
            ++m_nodes[node].refs;
    }

    void release(int node)
    {
        while (node != kNone && --m_nodes[node].refs == 0) {
            const int prev = m_nodes[node].prev;
            m_free.push_back(node);
            node = prev;
        }
    }

    std::vector<EditScript::Component> components(int last) const
    {
        std::vector<EditScript::Component> out;
        for (int n = last; n != kNone; n = m_nodes[n].prev)
            out.push_back({m_nodes[n].count, m_nodes[n].kind});
        std::reverse(out.begin(), out.end());
        return out;
    }

private:
    struct Node {
        int prev;
        int count;
        int refs;
        EditScript::Kind kind;
    };

    int make(int prev, int count, EditScript::Kind kind)
    {
        const Node node{prev, count, 1, kind};
        if (!m_free.empty()) {
            const int idx = m_free.back();
            m_free.pop_back();
            m_nodes[idx] = node;
            return idx;
        }
        m_nodes.push_back(node);
        return int(m_nodes.size()) - 1;
    }

    std::vector<Node> m_nodes;
    std::vector<int> m_free;
};

struct Path {
    int newPos = -1;  // index of the last new token consumed
    int last = kNone; // end of the component list; kNone with `exists` false means no path
    bool exists = false;
};

} // namespace

EditScript::Outcome EditScript::compute(std::span<const std::uint32_t> oldKeys, std::span<const std::uint32_t> newKeys,
                                        std::int64_t maxCost)
{
    std::int64_t cost = 0;
    const int oldLen = int(oldKeys.size());
    const int newLen = int(newKeys.size());
    ComponentPool pool;

    // Slides `path` (on diagonal k) over equal tokens; returns its position in the old tokens.
    auto slide = [&](Path &path, int k) {
        int newPos = path.newPos;
        int oldPos = newPos - k;
        int common = 0;
        while (newPos + 1 < newLen && oldPos + 1 < oldLen && newKeys[newPos + 1] == oldKeys[oldPos + 1]) {
            ++newPos;
            ++oldPos;
            ++common;
        }
        cost += common;
        if (common > 0)
            path.last = pool.append(path.last, common, Kind::Common);
        path.newPos = newPos;
        return oldPos;
    };

    Path start{-1, kNone, true};
    const int startOld = slide(start, 0);
    if (start.newPos + 1 >= newLen && startOld + 1 >= oldLen)
        return {true, {}};

    // A path on diagonal k has consumed newPos + 1 new and newPos − k + 1 old tokens, so only
    // diagonals −oldLen … newLen can hold one; a round visits at most one diagonal beyond that
    // range on each side and reads its neighbours. `store[k + offset]` is diagonal k.
    const int offset = oldLen + 2;
    std::vector<Path> store(std::size_t(oldLen + newLen + 5));
    store[offset] = start;
    int lowest = 0; // range of diagonals holding a path from the previous round
    int highest = 0;

    const int maxEdit = oldLen + newLen;
    for (int d = 1; d <= maxEdit; ++d) {
        // Diagonals outside lowest−1 … highest+1 have no neighbour path, so nothing is stored
        // on them; skipping them leaves every result unchanged.
        const int from = std::max(-d, lowest - 1);
        const int to = std::min(d, highest + 1);
        cost += (to - from) / 2 + 1;
        if (maxCost >= 0 && cost > maxCost) {
            Outcome over;
            over.overBudget = true;
            return over;
        }
        int nextLowest = to + 1;
        int nextHighest = from - 1;
        for (int k = from; k <= to; k += 2) {
            Path &addSlot = store[k - 1 + offset];
            Path add = addSlot;
            addSlot = Path{}; // taken out: no one else reads it this round
            const Path &rem = store[k + 1 + offset];

            const bool canAdd = add.exists && add.newPos + 1 < newLen;
            const int removeAt = rem.newPos - k; // index of the old token a removal consumes
            const bool canRemove = rem.exists && removeAt >= 0 && removeAt < oldLen;

            Path &slot = store[k + offset];
            if (!canAdd && !canRemove) {
                if (add.exists)
                    pool.release(add.last);
                slot = Path{};
                continue;
            }

            Path next;
            if (!canAdd || (canRemove && add.newPos < rem.newPos)) {
                if (add.exists)
                    pool.release(add.last);
                next = rem;
                pool.retain(next.last);
                next.last = pool.pushStep(next.last, Kind::Removed);
            } else {
                next = add;
                ++next.newPos;
                next.last = pool.pushStep(next.last, Kind::Added);
            }

            const int oldPos = slide(next, k);
            if (next.newPos + 1 >= newLen && oldPos + 1 >= oldLen)
                return {false, pool.components(next.last)};
            slot = next;
            nextLowest = std::min(nextLowest, k);
            nextHighest = std::max(nextHighest, k);
        }
        lowest = nextLowest;
        highest = nextHighest;
    }
    return {false, {}}; // unreachable: d = oldLen + newLen always reaches both ends
}

} // namespace wl
