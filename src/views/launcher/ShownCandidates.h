#pragma once

#include "assistant/Candidates.h"
#include "views/common/DerivedRowModel.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The candidate list as the launcher shows it: the `translate` store's candidates, except that
// a list of exactly one entry whose whole word equals the typed text (both trimmed, ignoring case)
// shows as empty — it would only repeat the input (with `hideEcho` off the rows pass as they
// are). Roles as the store's list: suggestion, prefix, suffix, word, explains, definitions.
// `recomputed` fires every time the rows are worked out again because the source's rows or
// the input changed, whether or not they differ. Rows that stay keep their delegates
// (RowListModel).
// With `keepDelegates`, rows that go away at the end stay as empty rows whose `present` role
// is false, so that a view hides their delegates and fills them again with the next longer
// list instead of destroying and creating them on every answer: the model then has as many
// rows as the longest list shown so far, and `count` (like wordAt) is the real list's.
// `source` is the store's CandidateListModel.
// Thread: UI thread.
class ShownCandidates : public wl::DerivedRowModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString input READ input WRITE setInput NOTIFY inputChanged)
    Q_PROPERTY(bool hideEcho READ hideEcho WRITE setHideEcho NOTIFY hideEchoChanged)
    Q_PROPERTY(bool keepDelegates READ keepDelegates WRITE setKeepDelegates NOTIFY keepDelegatesChanged)
    Q_PROPERTY(int count READ count NOTIFY recomputed)
    // The first row's parts, "" without rows.
    Q_PROPERTY(QString firstPrefix READ firstPrefix NOTIFY recomputed)
    Q_PROPERTY(QString firstSuffix READ firstSuffix NOTIFY recomputed)

public:
    explicit ShownCandidates(QObject *parent = nullptr);

    QString input() const { return m_input; }
    void setInput(const QString &v);
    bool hideEcho() const { return m_hideEcho; }
    void setHideEcho(bool v);
    bool keepDelegates() const { return m_keepDelegates; }
    void setKeepDelegates(bool v);

    // The `present` role: false for the kept empty rows past `count`.
    enum { PresentRole = Qt::UserRole + 100 };

    int count() const { return m_count; }
    QString firstPrefix() const { return m_count == 0 ? QString() : m_rows.first().prefix; }
    QString firstSuffix() const { return m_count == 0 ? QString() : m_rows.first().suffix; }
    // The whole word of row `i` as delivered; "" out of range.
    Q_INVOKABLE QString wordAt(int i) const;
    // The definitions of row `i`'s explanation groups, a list of string lists (groups without
    // definitions left out); empty out of range or when the row's word is not `word`. For the
    // expanded list only: the collapsed one never converts explanations for the views.
    Q_INVOKABLE QVariantList definitionGroupsAt(int i, const QString &word) const;

    // The rule itself, for any list.
    static QList<CandidateEntry> shown(const QList<CandidateEntry> &all, const QString &input);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void inputChanged();
    void hideEchoChanged();
    void keepDelegatesChanged();
    void recomputed();

protected:
    void recompute() override;

private:
    QString m_input;
    bool m_hideEcho = true;
    bool m_keepDelegates = false;
    // The shown list, followed by the kept empty rows.
    QList<CandidateEntry> m_rows;
    int m_count = 0;
};

} // namespace wl
