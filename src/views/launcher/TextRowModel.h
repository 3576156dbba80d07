#pragma once

#include "assistant/LookupListModels.h"

#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace wl {

// A list of texts as a list model (roles `text` and `present`), for a Repeater whose
// delegates should stay from one list to the next: a row whose text changes is updated in
// place, and rows past the end of a shorter list stay as empty rows (`present` false) that
// the view hides, so that the next longer list fills them again instead of making new
// delegates. A JavaScript array as the model would rebuild every delegate on each change.
// Thread: UI thread.
class TextRowModel : public RowListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList texts READ texts WRITE setTexts NOTIFY textsChanged)
    // The number of texts (the rows kept past them left out).
    Q_PROPERTY(int count READ count NOTIFY textsChanged)
public:
    enum Role { TextRole = Qt::UserRole + 1, PresentRole };

    using RowListModel::RowListModel;

    QStringList texts() const { return m_texts; }
    void setTexts(const QStringList &texts);
    int count() const { return int(m_texts.size()); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void textsChanged();

private:
    struct Row {
        QString text;
        bool present = false;
        bool operator==(const Row &) const = default;
    };
    QStringList m_texts;
    QList<Row> m_rows;
};

} // namespace wl
