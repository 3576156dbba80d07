/*
 * Ties a derived model to a source row model: a reset, a replacement or the destruction of the
 * source, as well as a change of source, leads to recompute().
 */
#include "views/common/DerivedRowModel.h"

namespace wl {

void DerivedRowModel::setSource(QAbstractListModel *model)
{
    // A model that is not a RowListModel casts to null and clears the source.
    auto *source = qobject_cast<RowListModel *>(model);
    if (source == m_source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source) {
        connect(m_source, &QAbstractItemModel::modelReset, this, &DerivedRowModel::recompute);
        connect(m_source, &RowListModel::replaced, this, &DerivedRowModel::recompute);
        connect(m_source, &QObject::destroyed, this, &DerivedRowModel::recompute);
    }
    Q_EMIT sourceChanged();
    // Runs for a null source too, so rows derived from the previous one do not linger.
    recompute();
}

} // namespace wl
