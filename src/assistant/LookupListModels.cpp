#include "assistant/LookupListModels.h"

namespace wl {

namespace {

bool validRow(const QModelIndex &index, qsizetype size)
{
    return index.isValid() && !index.parent().isValid() && index.row() >= 0 && index.row() < size;
}

QStringList definitionsOf(const QJsonArray &explains)
{
    QStringList out;
    for (const QJsonValue &e : explains) {
        for (const QJsonValue &d : e.toObject().value(QLatin1String("definitions")).toArray())
            out.append(d.toString());
    }
    return out;
}

} // namespace

// ---- candidates

int CandidateListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CandidateListModel::data(const QModelIndex &index, int role) const
{
    if (!validRow(index, m_rows.size()))
        return {};
    const CandidateEntry &e = m_rows.at(index.row());
    switch (role) {
    case SuggestionRole: return e.suggestion;
    case PrefixRole: return e.prefix;
    case SuffixRole: return e.suffix;
    case Qt::DisplayRole:
    case WordRole: return e.word();
    case ExplainsRole: return e.explains.toVariantList();
    case DefinitionsRole: return definitionsOf(e.explains);
    default: return {};
    }
}

QHash<int, QByteArray> CandidateListModel::roleNames() const
{
    return {{SuggestionRole, "suggestion"}, {PrefixRole, "prefix"},          {SuffixRole, "suffix"}, {WordRole, "word"},
            {ExplainsRole, "explains"},     {DefinitionsRole, "definitions"}};
}

bool CandidateListModel::setRows(QList<CandidateEntry> rows)
{
    const qsizetype before = m_rows.size();
    if (!replaceRows(m_rows, std::move(rows)))
        return false;
    if (m_rows.size() != before)
        Q_EMIT countChanged();
    return true;
}

// ---- explanations

int ExplanationListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ExplanationListModel::data(const QModelIndex &index, int role) const
{
    if (!validRow(index, m_rows.size()))
        return {};
    const WordExplain &e = m_rows.at(index.row());
    switch (role) {
    case PartOfSpeechRole: return e.partOfSpeech;
    case Qt::DisplayRole:
    case DefinitionsRole: return e.definitions;
    default: return {};
    }
}

QHash<int, QByteArray> ExplanationListModel::roleNames() const
{
    return {{PartOfSpeechRole, "partOfSpeech"}, {DefinitionsRole, "definitions"}};
}

bool ExplanationListModel::setRows(QList<WordExplain> rows)
{
    const qsizetype before = m_rows.size();
    if (!replaceRows(m_rows, std::move(rows)))
        return false;
    if (m_rows.size() != before)
        Q_EMIT countChanged();
    return true;
}

// ---- examples

int ExampleListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ExampleListModel::data(const QModelIndex &index, int role) const
{
    if (!validRow(index, m_rows.size()))
        return {};
    const WordExample &e = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case SourceRole: return e.source;
    case TranslationRole: return e.translation;
    default: return {};
    }
}

QHash<int, QByteArray> ExampleListModel::roleNames() const
{
    return {{SourceRole, "source"}, {TranslationRole, "translation"}};
}

bool ExampleListModel::setRows(QList<WordExample> rows)
{
    const qsizetype before = m_rows.size();
    if (!replaceRows(m_rows, std::move(rows)))
        return false;
    if (m_rows.size() != before)
        Q_EMIT countChanged();
    return true;
}

} // namespace wl
