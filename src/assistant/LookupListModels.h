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
class CandidateListModel : public wl::RowListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { SuggestionRole = Qt::UserRole + 1, PrefixRole, SuffixRole, WordRole, ExplainsRole, DefinitionsRole };
    using RowListModel::RowListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    const QList<CandidateEntry> &rows() const { return m_rows; }
    // Returns whether the rows changed.
    bool setRows(QList<CandidateEntry> rows);

Q_SIGNALS:
    void countChanged();

private:
    QList<CandidateEntry> m_rows;
};

// A word's sense groups (LookupAnswer::word explains). Roles:
//   partOfSpeech (string, may be "")   definitions (list of strings)
class ExplanationListModel : public wl::RowListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { PartOfSpeechRole = Qt::UserRole + 1, DefinitionsRole };
    using RowListModel::RowListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    const QList<WordExplain> &rows() const { return m_rows; }
    bool setRows(QList<WordExplain> rows);

Q_SIGNALS:
    void countChanged();

private:
    QList<WordExplain> m_rows;
};

// Example sentences (LookupAnswer::examples). Roles: source, translation (strings).
class ExampleListModel : public wl::RowListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { SourceRole = Qt::UserRole + 1, TranslationRole };
    using RowListModel::RowListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }
    const QList<WordExample> &rows() const { return m_rows; }
    bool setRows(QList<WordExample> rows);

Q_SIGNALS:
    void countChanged();

private:
    QList<WordExample> m_rows;
};

} // namespace wl
