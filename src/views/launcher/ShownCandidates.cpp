/*
 * Derives the rows the launcher shows from the store's candidates, the typed text and two
 * switches. Each setter stores its value, emits its own signal and calls recompute, which filters
 * the rows, merges them into m_rows and emits recomputed. m_rows may hold kept rows past m_count,
 * so the lookups by row check against m_count, while rowCount and data cover the whole list.
 */
#include "views/launcher/ShownCandidates.h"

#include "assistant/LookupListModels.h"

#include <algorithm>

namespace wl {

ShownCandidates::ShownCandidates(QObject *parent)
    : DerivedRowModel(parent)
{
}

void ShownCandidates::setInput(const QString &v)
{
    if (v == m_input)
        return;
    m_input = v;
    // Emitted before the rows are worked out, so a handler of this signal still sees the old rows
    // and count; those who need the new ones wait for recomputed. The other setters keep the same
    // order.
    Q_EMIT inputChanged();
    recompute();
}

void ShownCandidates::setHideEcho(bool v)
{
    if (v == m_hideEcho)
        return;
    m_hideEcho = v;
    Q_EMIT hideEchoChanged();
    recompute();
}

void ShownCandidates::setKeepDelegates(bool v)
{
    if (v == m_keepDelegates)
        return;
    m_keepDelegates = v;
    Q_EMIT keepDelegatesChanged();
    recompute();
}

QList<CandidateEntry> ShownCandidates::shown(const QList<CandidateEntry> &all, const QString &input)
{
    return candidates::shown(all, input);
}

void ShownCandidates::recompute()
{
    const auto *source = sourceAs<CandidateListModel>();
    const QList<CandidateEntry> all = source ? source->rows() : QList<CandidateEntry>();
    QList<CandidateEntry> rows = m_hideEcho ? shown(all, m_input) : all;
    const int before = m_count;
    // Set before the rows are replaced, because data derives `present` from m_count and views may
    // read it as soon as the replacement signals a change.
    m_count = int(rows.size());
    if (m_keepDelegates)
        replaceKeepingRows(m_rows, std::move(rows));
    else
        replaceRows(m_rows, std::move(rows));
    // Rows whose presence changed but whose data did not (an empty entry on both sides).
    if (m_keepDelegates && before != m_count) {
        // The rows between the old and the new count are those whose presence flipped. Example:
        // going from 5 entries to 2 with 5 rows kept gives first 2 and last 4. The limit to
        // m_rows.size() keeps the range inside the model.
        const int first = std::min(before, m_count), last = std::min(int(m_rows.size()), std::max(before, m_count)) - 1;
        if (first <= last)
            Q_EMIT dataChanged(index(first), index(last), {PresentRole});
    }
    Q_EMIT recomputed();
}

QString ShownCandidates::wordAt(int i) const
{
    return i >= 0 && i < m_count ? m_rows.at(i).word() : QString();
}

QVariantList ShownCandidates::definitionGroupsAt(int i, const QString &word) const
{
    QVariantList out;
    // A caller still holding the word of an earlier list gets nothing instead of the definitions
    // of whatever now stands in that row.
    if (i < 0 || i >= m_count || m_rows.at(i).word() != word)
        return out;
    for (const WordExplain &group : m_rows.at(i).explains) {
        if (!group.definitions.isEmpty())
            out << group.definitions;
    }
    return out;
}

int ShownCandidates::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ShownCandidates::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const CandidateEntry &e = m_rows.at(index.row());
    switch (role) {
    // Presence follows from the position, not the content: an empty entry below m_count is still
    // present.
    case PresentRole: return index.row() < m_count;
    case CandidateListModel::SuggestionRole: return e.suggestion;
    case CandidateListModel::PrefixRole: return e.prefix;
    case CandidateListModel::SuffixRole: return e.suffix;
    case CandidateListModel::WordRole: return e.word();
    // Converted anew at each read and not cached, so a view should ask for this role only where it
    // needs it.
    case CandidateListModel::ExplainsRole: return candidates::explainsJson(e.explains).toVariantList();
    case CandidateListModel::DefinitionsRole: return candidates::definitions(e.explains);
    default: return {};
    }
}

QHash<int, QByteArray> ShownCandidates::roleNames() const
{
    return {{CandidateListModel::SuggestionRole, "suggestion"},
            {CandidateListModel::PrefixRole, "prefix"},
            {CandidateListModel::SuffixRole, "suffix"},
            {CandidateListModel::WordRole, "word"},
            {CandidateListModel::ExplainsRole, "explains"},
            {CandidateListModel::DefinitionsRole, "definitions"},
            {PresentRole, "present"}};
}

} // namespace wl
