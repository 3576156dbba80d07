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
class ResultRunModel : public wl::RowListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { TextRole = Qt::UserRole + 1, AddedRole };
    using RowListModel::RowListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    const QList<ResultRun> &rows() const { return m_rows; }
    // Returns whether the rows changed.
    bool setRows(QList<ResultRun> rows);

Q_SIGNALS:
    void countChanged();

private:
    QList<ResultRun> m_rows;
};

} // namespace wl
