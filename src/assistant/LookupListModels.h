#pragma once

#include "assistant/Candidates.h"
#include "assistant/LookupResult.h"

#include <QAbstractListModel>
#include <QList>

namespace wl {

// List models over the parts of a lookup answer, for the views' ListView/Repeater. Each is
// owned by its store, lives as long as it, and is replaced wholesale when an answer is
// applied (modelReset; nothing when the new rows equal the old). `count` is the number of
// rows. Thread: the store's (UI) thread.

// The launcher's candidate list (one CandidateEntry a row). Roles:
//   suggestion (bool)  true for a related word, false for a completion of the typed text
//   prefix, suffix     lower-cased parts; the whole word is prefix + suffix
//   word               prefix + suffix
//   explains           the service's `explains` as received (list of {definitions: [...]})
//   definitions        every definition of every entry of `explains`, in order (list of strings)
class CandidateListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { SuggestionRole = Qt::UserRole + 1, PrefixRole, SuffixRole, WordRole, ExplainsRole, DefinitionsRole };
    using QAbstractListModel::QAbstractListModel;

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

// A word's sense groups (LookupResult::explains). Roles:
//   partOfSpeech (string, may be "")   definitions (list of strings)
class ExplanationListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { PartOfSpeechRole = Qt::UserRole + 1, DefinitionsRole };
    using QAbstractListModel::QAbstractListModel;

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

// Example sentences (LookupResult::examples). Roles: source, translation (strings).
class ExampleListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { SourceRole = Qt::UserRole + 1, TranslationRole };
    using QAbstractListModel::QAbstractListModel;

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
