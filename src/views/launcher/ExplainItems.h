#pragma once

#include "views/common/DerivedRowModel.h"

#include <QtQml/qqmlregistration.h>

namespace wl {

// A word's explanations as one flat row of items for a single Flow: for each part of speech
// a line break (before every line but the first), its label (when it has one) and its
// definitions, the last of a line marked so that no "/" follows it. Roles: `kind` ("break",
// "pos", "definition", or "" for a kept empty row), `text`, `last` (bool), `present` (bool).
// `source` is the store's ExplanationListModel. Rows that go away at the end stay as empty
// rows (`present` false): the view hides their delegates and fills them again with the next
// answer instead of destroying and creating them on every keystroke (DerivedRowModel).
// Thread: UI thread.
class ExplainItems : public wl::DerivedRowModel
{
    Q_OBJECT
    QML_ELEMENT
    // The number of present rows.
    Q_PROPERTY(int count READ count NOTIFY recomputed)

public:
    enum Role { KindRole = Qt::UserRole + 1, TextRole, LastRole, PresentRole };
    enum class Kind { None, Break, PartOfSpeech, Definition };
    struct Item {
        Kind kind = Kind::None;
        QString text;
        bool last = false;
        friend bool operator==(const Item &, const Item &) = default;
    };

    using DerivedRowModel::DerivedRowModel;

    int count() const { return m_count; }

    // The flat items of `explains`.
    static QList<Item> flatten(const QList<WordExplain> &explains);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void recomputed();

protected:
    void recompute() override;

private:
    QList<Item> m_rows; // the items, then the kept empty rows
    int m_count = 0;
};

} // namespace wl
