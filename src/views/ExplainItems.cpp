/*
 * Flattens the explanations of a source list into one row per drawn item: breaks, parts of speech
 * and definitions. A reset, a replacement or the destruction of the source leads to recompute(),
 * which flattens the source's rows afresh and hands them to replaceRows. The row list is padded
 * rather than shortened, so the number of rows and m_count can differ.
 */
#include "views/ExplainItems.h"

#include <algorithm>

namespace wl {

ExplainItems::ExplainItems(QObject *parent)
    : RowListModel(parent)
{
}

QAbstractListModel *ExplainItems::source() const
{
    return m_source.data();
}

void ExplainItems::setSource(QAbstractListModel *model)
{
    // A model of another type casts to null and so has the same effect as clearing the source.
    auto *source = qobject_cast<ExplanationListModel *>(model);
    if (source == m_source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source) {
        connect(m_source, &QAbstractItemModel::modelReset, this, &ExplainItems::recompute);
        connect(m_source, &RowListModel::replaced, this, &ExplainItems::recompute);
        connect(m_source, &QObject::destroyed, this, &ExplainItems::recompute);
    }
    Q_EMIT sourceChanged();
    recompute();
}

// For example, "n." with definitions a and b, then an entry with no part of speech and definition
// c, gives: pos "n.", a, b (last), break, c (last).
QList<ExplainItems::Item> ExplainItems::flatten(const QList<WordExplain> &explains)
{
    QList<Item> out;
    for (const WordExplain &e : explains) {
        // Tests the rows made so far, not the entry's position, so a leading entry that has
        // nothing to show brings no break before the next one.
        if (!out.isEmpty())
            out << Item{Kind::Break, {}, false};
        if (!e.partOfSpeech.isEmpty())
            out << Item{Kind::PartOfSpeech, e.partOfSpeech, false};
        for (qsizetype i = 0; i < e.definitions.size(); ++i)
            out << Item{Kind::Definition, e.definitions.at(i), i == e.definitions.size() - 1};
    }
    return out;
}

void ExplainItems::recompute()
{
    QList<Item> rows = m_source ? flatten(m_source->rows()) : QList<Item>();
    // Counted before the padding below, so m_count covers the real items only.
    m_count = int(rows.size());
    // Empty rows keep the delegates past the items. (Presence follows the kind: a real item
    // always has one, so a row that changes presence always changes data.)
    if (rows.size() < m_rows.size())
        rows.resize(m_rows.size());
    // Going from 5 items to 3 leaves 5 rows here: the last two have Kind::None and report
    // `present` as false, while m_count is 3.
    replaceRows(m_rows, std::move(rows));
    // Sent on every pass, even if no row changed.
    Q_EMIT recomputed();
}

int ExplainItems::rowCount(const QModelIndex &parent) const
{
    // Includes the empty rows kept past the items.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ExplainItems::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Item &item = m_rows.at(index.row());
    switch (role) {
    case KindRole:
        switch (item.kind) {
        case Kind::None: return QString();
        case Kind::Break: return QStringLiteral("break");
        case Kind::PartOfSpeech: return QStringLiteral("pos");
        case Kind::Definition: return QStringLiteral("definition");
        }
        return QString();
    case TextRole:
        return item.text;
    case LastRole:
        return item.last;
    case PresentRole:
        return item.kind != Kind::None;
    default:
        return {};
    }
}

QHash<int, QByteArray> ExplainItems::roleNames() const
{
    return {{KindRole, "kind"}, {TextRole, "text"}, {LastRole, "last"}, {PresentRole, "present"}};
}

} // namespace wl
