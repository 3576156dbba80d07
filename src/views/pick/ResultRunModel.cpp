/*
 * Gives views a run's text and its added flag by role; an unknown role yields an invalid QVariant.
 */
#include "ResultRunModel.h"

namespace wl {

QHash<int, QByteArray> ResultRunModel::roleNames() const
{
    return {{TextRole, "text"}, {AddedRole, "added"}};
}

QVariant ResultRunModel::roleData(const ResultRun &row, int role)
{
    switch (role) {
    case Qt::DisplayRole:
    case TextRole: return row.text;
    case AddedRole: return row.added;
    default: return {};
    }
}

} // namespace wl
