#pragma once

#include "assistant/LookupListModels.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace wl {

// A list model the views work out from a store's list model (`source`): recompute() runs when
// another source is set and whenever the source's rows are replaced or reset or the source
// goes away. Rows that stay keep their delegates (RowListModel); replaceKeepingRows also
// keeps rows past a shorter list, as empty rows the view hides, so that their delegates are
// filled again by the next answer instead of being destroyed and made anew.
// Thread: UI thread.
class DerivedRowModel : public wl::RowListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QAbstractListModel *source READ source WRITE setSource NOTIFY sourceChanged)
public:
    using RowListModel::RowListModel;

    QAbstractListModel *source() const { return m_source.data(); }
    void setSource(QAbstractListModel *model);

Q_SIGNALS:
    void sourceChanged();

protected:
    // Works the rows out again from the source (sourceAs: null when none, or not a `Model`).
    virtual void recompute() = 0;
    template <typename Model>
    Model *sourceAs() const
    {
        return qobject_cast<Model *>(m_source.data());
    }

    // replaceRows, except that rows past the end of a shorter `next` stay as default rows.
    template <typename Row>
    bool replaceKeepingRows(QList<Row> &rows, QList<Row> next)
    {
        if (next.size() < rows.size())
            next.resize(rows.size());
        return replaceRows(rows, std::move(next));
    }

private:
    QPointer<RowListModel> m_source;
};

} // namespace wl
