#pragma once

#include "assistant/LookupListModels.h"
#include "views/TextRuns.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The runs of a candidate word drawn against the typed text (see textruns::candidateWord),
// for `DiffWord` to draw. Roles: `text`, and `kind`, one of "common", "added", "removed",
// "prefix", "suffix". The rows are recomputed whenever an input changes and replaced row by
// row (RowListModel), so a drawing keeps the items of the runs that stay.
// Thread: UI thread.
class DiffWordModel : public RowListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString oldWord READ oldWord WRITE setOldWord NOTIFY inputsChanged)
    Q_PROPERTY(QString newWordPrefix READ newWordPrefix WRITE setNewWordPrefix NOTIFY inputsChanged)
    Q_PROPERTY(QString newWordSuffix READ newWordSuffix WRITE setNewWordSuffix NOTIFY inputsChanged)
    Q_PROPERTY(bool ai READ ai WRITE setAi NOTIFY inputsChanged)
    Q_PROPERTY(bool first READ first WRITE setFirst NOTIFY inputsChanged)
    Q_PROPERTY(bool forInput READ forInput WRITE setForInput NOTIFY inputsChanged)
    // True while the word is drawn against the typed text (the texts differ, not AI mode).
    Q_PROPERTY(bool differs READ differs NOTIFY runsChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY runsChanged)
    // The drawn runs joined: what the user reads.
    Q_PROPERTY(QString text READ text NOTIFY runsChanged)

public:
    enum Role { TextRole = Qt::UserRole + 1, KindRole };

    explicit DiffWordModel(QObject *parent = nullptr);

    QString oldWord() const { return m_old; }
    QString newWordPrefix() const { return m_prefix; }
    QString newWordSuffix() const { return m_suffix; }
    bool ai() const { return m_ai; }
    bool first() const { return m_first; }
    bool forInput() const { return m_forInput; }
    bool differs() const { return !m_ai && m_old != m_prefix; }

    void setOldWord(const QString &v);
    void setNewWordPrefix(const QString &v);
    void setNewWordSuffix(const QString &v);
    void setAi(bool v);
    void setFirst(bool v);
    void setForInput(bool v);

    const TextRuns &runs() const { return m_runs; }
    QString text() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    static QString kindName(TextRun::Style style);

Q_SIGNALS:
    void inputsChanged();
    void runsChanged();

private:
    template<typename T> void set(T &field, const T &value);
    void recompute();

    QString m_old;
    QString m_prefix;
    QString m_suffix;
    bool m_ai = false;
    bool m_first = false;
    bool m_forInput = false;
    TextRuns m_runs;
};

} // namespace wl
