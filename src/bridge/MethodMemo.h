#pragma once

#include "platform/SelectionBackend.h"

#include <QHash>
#include <QString>

#include <list>
#include <optional>
#include <utility>

namespace wl {

// Remembers, per application name, which way last produced a non-empty selection. Holds at
// most `capacity` entries; adding one more drops the least recently used. Looking an entry
// up counts as a use.
// Thread: not synchronised; the selected-text reader guards it with its lock.
class MethodMemo
{
public:
    explicit MethodMemo(int capacity = 100);
    MethodMemo(const MethodMemo &) = delete; // the index points into the list
    MethodMemo &operator=(const MethodMemo &) = delete;

    // The way recorded for `app`, marking the entry as just used.
    std::optional<SelectionWay> use(const QString &app);
    // Records `way` for `app` as the most recently used entry.
    void record(const QString &app, SelectionWay way);

    // Inspection without touching the order.
    std::optional<SelectionWay> peek(const QString &app) const;
    bool contains(const QString &app) const { return m_index.contains(app); }
    int size() const { return int(m_index.size()); }
    int capacity() const { return m_capacity; }

private:
    using Entry = std::pair<QString, SelectionWay>;
    int m_capacity;
    std::list<Entry> m_order; // front: most recently used
    QHash<QString, std::list<Entry>::iterator> m_index;
};

} // namespace wl
