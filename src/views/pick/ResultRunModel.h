#pragma once

#include "assistant/LookupListModels.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace wl {

// One run of the pick window's result: text the service kept, or added (a polish's marks);
// a "\n" inside starts a new paragraph.
struct ResultRun {
    QString text;
    bool added = false;
    friend bool operator==(const ResultRun &, const ResultRun &) = default;
};

// The pick window's result as runs, in order. Roles: text (string), added (bool). Rows are
// replaced as RowListModel describes (`replaced` follows every change). Thread: UI thread.
class ResultRunModel : public wl::RowListModel, public RowModel<ResultRunModel, ResultRun>
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { TextRole = Qt::UserRole + 1, AddedRole };
    using RowListModel::RowListModel;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return rowsUnder(parent); }
    QVariant data(const QModelIndex &index, int role) const override { return dataAt(index, role); }
    QHash<int, QByteArray> roleNames() const override;
    static QVariant roleData(const ResultRun &row, int role);
Q_SIGNALS:
    void countChanged();
};

} // namespace wl
