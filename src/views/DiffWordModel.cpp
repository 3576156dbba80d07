/*
 * Turns six inputs into the text runs of a candidate word and serves them as list rows. Every
 * setter goes through set(), which stores the value, announces it and has recompute() build the
 * whole run list again with textruns::candidateWord. The row methods read only the stored runs, so
 * views see a new word once replaceRows has put it in.
 */
#include "views/DiffWordModel.h"

namespace wl {

DiffWordModel::DiffWordModel(QObject *parent)
    : RowListModel(parent)
{
}

template<typename T> void DiffWordModel::set(T &field, const T &value)
{
    // An equal value stops here, so a binding that writes the same input again causes neither a
    // signal nor a recompute.
    if (field == value)
        return;
    field = value;
    // Sent before the recompute: a slot called directly from inputsChanged still finds the old
    // runs, and runsChanged tells when the new ones are in.
    Q_EMIT inputsChanged();
    recompute();
}

void DiffWordModel::setOldWord(const QString &v) { set(m_old, v); }
void DiffWordModel::setNewWordPrefix(const QString &v) { set(m_prefix, v); }
void DiffWordModel::setNewWordSuffix(const QString &v) { set(m_suffix, v); }
void DiffWordModel::setAi(bool v) { set(m_ai, v); }
void DiffWordModel::setFirst(bool v) { set(m_first, v); }
void DiffWordModel::setForInput(bool v) { set(m_forInput, v); }

void DiffWordModel::recompute()
{
    TextRuns runs = textruns::candidateWord(m_old, m_prefix, m_suffix, m_ai, m_first, m_forInput);
    // runsChanged depends on the result of replaceRows, so an input that leaves the runs as they
    // were sends only inputsChanged.
    if (replaceRows(m_runs, std::move(runs)))
        Q_EMIT runsChanged();
}

QString DiffWordModel::text() const
{
    QString out;
    for (const TextRun &run : m_runs)
        out += run.text;
    return out;
}

int DiffWordModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_runs.size());
}

QVariant DiffWordModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_runs.size())
        return {};
    const TextRun &run = m_runs.at(index.row());
    switch (role) {
    case TextRole:
        return run.text;
    case KindRole:
        return kindName(run.style);
    default:
        return {};
    }
}

QHash<int, QByteArray> DiffWordModel::roleNames() const
{
    return {{TextRole, "text"}, {KindRole, "kind"}};
}

QString DiffWordModel::kindName(TextRun::Style style)
{
    switch (style) {
    case TextRun::Style::Plain:
        return QStringLiteral("common");
    case TextRun::Style::Added:
        return QStringLiteral("added");
    case TextRun::Style::Removed:
        return QStringLiteral("removed");
    case TextRun::Style::Highlight:
        return QStringLiteral("highlight");
    case TextRun::Style::Prefix:
        return QStringLiteral("prefix");
    case TextRun::Style::Suffix:
        return QStringLiteral("suffix");
    }
    return {};
}

} // namespace wl
