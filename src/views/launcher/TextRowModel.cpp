/*
 * Keeps the list twice: m_texts as it was set, and m_rows padded to the greatest length reached so
 * far. setTexts writes both, while the model methods read only m_rows, so rowCount can exceed
 * count.
 */
#include "views/launcher/TextRowModel.h"

namespace wl {

void TextRowModel::setTexts(const QStringList &texts)
{
    if (texts == m_texts)
        return;
    m_texts = texts;
    QList<Row> next;
    next.reserve(std::max(m_rows.size(), texts.size()));
    for (const QString &text : texts)
        next.append(Row{text, true});
    // After three texts, setting one leaves three rows, the last two with empty text and present
    // false.
    if (next.size() < m_rows.size())
        next.resize(m_rows.size());
    replaceRows(m_rows, std::move(next));
    Q_EMIT textsChanged();
}

int TextRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TextRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case TextRole: return row.text;
    case PresentRole: return row.present;
    default: return {};
    }
}

QHash<int, QByteArray> TextRowModel::roleNames() const
{
    return {{TextRole, "text"}, {PresentRole, "present"}};
}

} // namespace wl
