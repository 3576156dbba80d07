/*
 * Turns the source's nested explanations into one flat list of rows and serves it as a model. When
 * the rows are worked out again, recompute flattens the source's rows, notes their number and
 * merges them into m_rows, which may stay longer than that number. The model's row count therefore
 * covers the kept rows too, while m_count covers just the real ones.
 */
#include "views/launcher/ExplainItems.h"

namespace wl {

QList<ExplainItems::Item> ExplainItems::flatten(const QList<WordExplain> &explains)
{
    QList<Item> out;
    for (const WordExplain &e : explains) {
        // The test is on the output, not on the position in the list: a first entry with neither
        // label nor definitions adds nothing, so the next one still starts without a break.
        // Example: "n." with a and b, then "v." with c, gives n., a, b (last), break, v., c
        // (last).
        if (!out.isEmpty())
            out << Item{Kind::Break, {}, false};
        if (!e.partOfSpeech.isEmpty())
            out << Item{Kind::PartOfSpeech, e.partOfSpeech, false};
        for (qsizetype i = 0; i < e.definitions.size(); ++i)
            out << Item{Kind::Definition, e.definitions.at(i), i == e.definitions.size() - 1};
    }
    return out;
}

void ExplainItems::recompute()
{
    const auto *source = sourceAs<ExplanationListModel>();
    QList<Item> rows = source ? flatten(source->rows()) : QList<Item>();
    // Taken before the move below, which may leave rows empty.
    m_count = int(rows.size());
    // (Presence follows the kind: a real item always has one, so a row that changes presence
    // always changes data.)
    replaceKeepingRows(m_rows, std::move(rows));
    Q_EMIT recomputed();
}

int ExplainItems::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ExplainItems::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Item &item = m_rows.at(index.row());
    switch (role) {
    case KindRole:
        switch (item.kind) {
        case Kind::None: return QString();
        case Kind::Break: return QStringLiteral("break");
        case Kind::PartOfSpeech: return QStringLiteral("pos");
        case Kind::Definition: return QStringLiteral("definition");
        }
        return QString();
    case TextRole: return item.text;
    case LastRole: return item.last;
    case PresentRole: return item.kind != Kind::None;
    default: return {};
    }
}

QHash<int, QByteArray> ExplainItems::roleNames() const
{
    return {{KindRole, "kind"}, {TextRole, "text"}, {LastRole, "last"}, {PresentRole, "present"}};
}

} // namespace wl
