/*
 * A least-recently-used map: a list holds the entries in order of use, and a hash finds an entry's
 * list node by name, so adding or dropping must change both.
 */
#include "bridge/MethodMemo.h"

#include <algorithm>

namespace wl {

MethodMemo::MethodMemo(int capacity)
    : m_capacity(std::max(1, capacity))
{
}

std::optional<SelectionWay> MethodMemo::use(const QString &app)
{
    const auto it = m_index.constFind(app);
    if (it == m_index.constEnd())
        return std::nullopt;
    // Splicing relinks the node without copying it, so the iterator held in m_index stays valid.
    m_order.splice(m_order.begin(), m_order, *it);
    return m_order.front().second;
}

std::optional<SelectionWay> MethodMemo::peek(const QString &app) const
{
    const auto it = m_index.constFind(app);
    return it == m_index.constEnd() ? std::nullopt : std::optional((*it)->second);
}

void MethodMemo::record(const QString &app, SelectionWay way)
{
    if (const auto it = m_index.constFind(app); it != m_index.constEnd()) {
        (*it)->second = way;
        m_order.splice(m_order.begin(), m_order, *it);
        return;
    }
    if (int(m_index.size()) >= m_capacity) {
        // The index entry goes first, because its key is read from the node that pop_back
        // destroys.
        m_index.remove(m_order.back().first);
        m_order.pop_back();
    }
    m_order.emplace_front(app, way);
    m_index.insert(app, m_order.begin());
}

} // namespace wl
