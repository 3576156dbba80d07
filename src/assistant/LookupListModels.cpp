/*
 * Maps the fields of a candidate, a sense group or an example to the roles that views read.
 * RowModel::dataAt() checks the index before it calls roleData(), so these functions deal only
 * with existing rows and answer an unknown role with an invalid QVariant.
 */
#include "assistant/LookupListModels.h"

namespace wl {

QVariant CandidateListModel::roleData(const CandidateEntry &e, int role)
{
    switch (role) {
    case SuggestionRole: return e.suggestion;
    case PrefixRole: return e.prefix;
    case SuffixRole: return e.suffix;
    case Qt::DisplayRole:
    case WordRole: return e.word();
    // Keeps the grouping by entry, while DefinitionsRole gives one flat list.
    case ExplainsRole: return candidates::explainsJson(e.explains).toVariantList();
    case DefinitionsRole: return candidates::definitions(e.explains);
    default: return {};
    }
}

// Replaces Qt's default names instead of adding to them, so QML reads the word as "word", not
// "display".
QHash<int, QByteArray> CandidateListModel::roleNames() const
{
    return {{SuggestionRole, "suggestion"}, {PrefixRole, "prefix"},          {SuffixRole, "suffix"}, {WordRole, "word"},
            {ExplainsRole, "explains"},     {DefinitionsRole, "definitions"}};
}

QVariant ExplanationListModel::roleData(const WordExplain &e, int role)
{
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

QVariant ExampleListModel::roleData(const WordExample &e, int role)
{
    switch (role) {
    // Views that ask only for display text get the source sentence.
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

} // namespace wl
