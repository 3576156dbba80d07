/*
 * Serves the result's runs as rows; setRows() swaps them through replaceRows and tells the caller
 * whether anything changed.
 */
#include "ResultRunModel.h"

namespace wl {

int ResultRunModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ResultRunModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const ResultRun &r = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TextRole: return r.text;
    case AddedRole: return r.added;
    default: return {};
    }
}

QHash<int, QByteArray> ResultRunModel::roleNames() const
{
    return {{TextRole, "text"}, {AddedRole, "added"}};
}

bool ResultRunModel::setRows(QList<ResultRun> rows)
{
    // Taken before replaceRows alters m_rows. Rows that change while their number stays the same
    // return true without countChanged.
    const qsizetype before = m_rows.size();
    if (!replaceRows(m_rows, std::move(rows)))
        return false;
    if (m_rows.size() != before)
        Q_EMIT countChanged();
    return true;
}

} // namespace wl
