#pragma once

#include "assistant/Candidates.h"
#include "engine/LookupTypes.h"

#include <QAbstractListModel>
#include <QList>

#include <algorithm>

namespace wl {

// A list model whose rows are replaced as a whole, but signalled row by row, so that views
// keep (and update) the delegates of rows that stay: rows that differ at the same index
// signal dataChanged, rows beyond the shorter list are inserted or removed. `replaced` fires
// once after a replacement that changed something. Thread: the owner's (UI) thread.
class RowListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

Q_SIGNALS:
    void replaced();

protected:
    template <typename Model, typename Row>
    friend class RowModel;

    // Replaces `rows` by `next` as described above; returns whether anything changed.
    template <typename Row>
    bool replaceRows(QList<Row> &rows, QList<Row> next)
    {
        if (rows == next)
            return false;
        const qsizetype common = std::min(rows.size(), next.size());
        if (rows.size() > common) {
            beginRemoveRows(QModelIndex(), int(common), int(rows.size() - 1));
            rows.resize(common);
            endRemoveRows();
        }
        qsizetype first = -1, last = -1;
        for (qsizetype i = 0; i < common; ++i) {
            if (rows.at(i) == next.at(i))
                continue;
            rows[i] = std::move(next[i]);
            if (first < 0)
                first = i;
            last = i;
        }
        if (first >= 0)
            Q_EMIT dataChanged(index(int(first)), index(int(last)));
        if (next.size() > common) {
            beginInsertRows(QModelIndex(), int(common), int(next.size() - 1));
            for (qsizetype i = common; i < next.size(); ++i)
                rows.append(std::move(next[i]));
            endInsertRows();
        }
        Q_EMIT replaced();
        return true;
    }
};

// The rows of one of the list models below and what every such model does with them: the
// row count, the data of a row (through the model's own `roleData(row, role)`), replacing
// the rows (RowListModel::replaceRows; `countChanged` when the number changes). `Model`
// derives from RowListModel and from this, and declares the `count` property, the
// `countChanged` signal and its roles (moc needs those in the model class itself).
template <typename Model, typename Row>
class RowModel
{
public:
    int count() const { return int(m_rows.size()); }
    const QList<Row> &rows() const { return m_rows; }
    // Returns whether the rows changed.
    bool setRows(QList<Row> rows)
    {
        Model &model = static_cast<Model &>(*this);
        const qsizetype before = m_rows.size();
        if (!model.replaceRows(m_rows, std::move(rows)))
            return false;
        if (m_rows.size() != before)
            Q_EMIT model.countChanged();
        return true;
    }

protected:
    int rowsUnder(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }
    QVariant dataAt(const QModelIndex &index, int role) const
    {
        if (!index.isValid() || index.parent().isValid() || index.row() < 0 || index.row() >= m_rows.size())
            return {};
        return Model::roleData(m_rows.at(index.row()), role);
    }

private:
    QList<Row> m_rows;
};

// List models over the parts of a lookup answer, for the views' ListView/Repeater. Each is
// owned by its store, lives as long as it, and has its rows replaced when an answer is
// applied (see RowListModel; nothing when the new rows equal the old). `count` is the number
// of rows. Thread: the store's (UI) thread.

// The launcher's candidate list (one CandidateEntry a row). Roles:
//   suggestion (bool)  true for a related word, false for a completion of the typed text
//   prefix, suffix     lower-cased parts; the whole word is prefix + suffix
//   word               prefix + suffix
//   explains           the service's `explains` as received (list of {definitions: [...]})
//   definitions        every definition of every entry of `explains`, in order (list of strings)
// The launcher's candidate list (one CandidateEntry a row). Roles:
//   suggestion (bool)  true for a related word, false for a completion of the typed text
//   prefix, suffix     lower-cased parts; the whole word is prefix + suffix
//   word               prefix + suffix
//   explains           the service's `explains` (list of {definitions: [...]})
//   definitions        every definition of every entry of `explains`, in order (list of strings)
class CandidateListModel : public wl::RowListModel, public RowModel<CandidateListModel, CandidateEntry>
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { SuggestionRole = Qt::UserRole + 1, PrefixRole, SuffixRole, WordRole, ExplainsRole, DefinitionsRole };
    using RowListModel::RowListModel;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return rowsUnder(parent); }
    QVariant data(const QModelIndex &index, int role) const override { return dataAt(index, role); }
    QHash<int, QByteArray> roleNames() const override;
    static QVariant roleData(const CandidateEntry &row, int role);
Q_SIGNALS:
    void countChanged();
};

// A word's sense groups (the answer's word entry's explains). Roles:
//   partOfSpeech (string, may be "")   definitions (list of strings)
class ExplanationListModel : public wl::RowListModel, public RowModel<ExplanationListModel, WordExplain>
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { PartOfSpeechRole = Qt::UserRole + 1, DefinitionsRole };
    using RowListModel::RowListModel;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return rowsUnder(parent); }
    QVariant data(const QModelIndex &index, int role) const override { return dataAt(index, role); }
    QHash<int, QByteArray> roleNames() const override;
    static QVariant roleData(const WordExplain &row, int role);
Q_SIGNALS:
    void countChanged();
};

// Example sentences (the answer's examples). Roles: source, translation (strings).
class ExampleListModel : public wl::RowListModel, public RowModel<ExampleListModel, WordExample>
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { SourceRole = Qt::UserRole + 1, TranslationRole };
    using RowListModel::RowListModel;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return rowsUnder(parent); }
    QVariant data(const QModelIndex &index, int role) const override { return dataAt(index, role); }
    QHash<int, QByteArray> roleNames() const override;
    static QVariant roleData(const WordExample &row, int role);
Q_SIGNALS:
    void countChanged();
};

} // namespace wl
