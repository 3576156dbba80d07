/*
 * Draws the days of a model as blocks of small squares and maps between day indexes and positions
 * in the item. A model reset or a changed layout property leads to relayout, which sets the
 * implicit size and asks for a repaint; paint then places each square through dayRect. dayAt is
 * the inverse of dayRect, and both rest on blockWidth, blockHeight and columnSpacing, so a change
 * to the geometry must be made in both. Without a model nothing is drawn and the lookups return
 * their empty values.
 */
#include "ReviewGrid.h"

#include "assistant/VocabStore.h"

#include <QPainter>

#include <cmath>

namespace wl {

ReviewGrid::ReviewGrid(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // The width alters the column spacing and so the position of the squares, but not the implicit
    // size, so a repaint is enough.
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &ReviewGrid::layoutChanged, this, &ReviewGrid::relayout);
}

QObject *ReviewGrid::days() const
{
    return m_days.data();
}

void ReviewGrid::setDays(QObject *object)
{
    // An object of another type casts to null, which clears the grid like passing null.
    auto *model = qobject_cast<ReviewDaysModel *>(object);
    if (model == m_days)
        return;
    // The old model may live on elsewhere; without this its resets would still trigger a relayout
    // here.
    if (m_days)
        disconnect(m_days, nullptr, this, nullptr);
    m_days = model;
    if (m_days) {
        connect(m_days, &QAbstractItemModel::modelReset, this, &ReviewGrid::relayout);
        connect(m_days, &QAbstractItemModel::dataChanged, this, [this] { update(); });
    }
    relayout();
    Q_EMIT daysChanged();
}

void ReviewGrid::setColors(const QVariantList &v)
{
    if (v == m_colors)
        return;
    m_colors = v;
    m_palette.clear();
    // Colours may arrive as strings or as QColor values; converting them here once spares paint
    // the work for every day.
    for (const QVariant &c : v)
        m_palette << (c.typeId() == QMetaType::QString ? QColor(c.toString()) : c.value<QColor>());
    Q_EMIT layoutChanged();
}

// Negative sizes are ignored and the old value stays. The emitted layoutChanged also runs
// relayout, through the connection made in the constructor.
#define WL_LAYOUT_SETTER(name, field)                                                                                  \
    void ReviewGrid::name(int v)                                                                                       \
    {                                                                                                                  \
        if (v == field || v < 0)                                                                                       \
            return;                                                                                                    \
        field = v;                                                                                                     \
        Q_EMIT layoutChanged();                                                                                        \
    }
WL_LAYOUT_SETTER(setCell, m_cell)
WL_LAYOUT_SETTER(setGap, m_gap)
WL_LAYOUT_SETTER(setRowSpacing, m_rowSpacing)
#undef WL_LAYOUT_SETTER

qreal ReviewGrid::blockHeight() const
{
    // Division rounded up: (30 + 5) / 6 = 5 rows. With the default sizes the block is 5 * 10 + 4 *
    // 2 = 58 high.
    const int rows = (blockDays + blockColumns - 1) / blockColumns;
    return rows * m_cell + (rows - 1) * m_gap;
}

qreal ReviewGrid::columnSpacing() const
{
    // Shares the width left over by the six blocks among the five gaps between them, in whole
    // pixels and never below m_gap. By default a block is 70 wide, so a width of 450 leaves 30, or
    // 6 per gap.
    return std::max<qreal>(m_gap, std::floor((width() - blocksPerRow * blockWidth()) / (blocksPerRow - 1)));
}

void ReviewGrid::relayout()
{
    const int count = m_days ? m_days->rowCount() : 0;
    // Both divisions round up, so a partly filled block or row gets its full space: 61 days make 3
    // blocks in 1 row.
    const int blocks = (count + blockDays - 1) / blockDays;
    const int rows = (blocks + blocksPerRow - 1) / blocksPerRow;
    setImplicitWidth(blocksPerRow * blockWidth() + (blocksPerRow - 1) * 3 * m_gap);
    setImplicitHeight(rows > 0 ? rows * blockHeight() + (rows - 1) * m_rowSpacing : 0);
    update();
}

QRectF ReviewGrid::dayRect(int index) const
{
    if (!m_days || index < 0 || index >= m_days->rowCount())
        return {};
    const int block = index / blockDays;
    const int within = index % blockDays;
    // Example with default sizes and a width of 450: day 40 is block 1, position 10 in it, so x =
    // 1 * 76 + 4 * 12 = 124 and y = 0 + 1 * 12 = 12.
    const qreal x =
        (block % blocksPerRow) * (blockWidth() + columnSpacing()) + (within % blockColumns) * (m_cell + m_gap);
    const qreal y =
        (block / blocksPerRow) * (blockHeight() + m_rowSpacing) + (within / blockColumns) * (m_cell + m_gap);
    return QRectF(x, y, m_cell, m_cell);
}

int ReviewGrid::dayAt(qreal x, qreal y) const
{
    if (!m_days)
        return -1;
    const qreal bw = blockWidth() + columnSpacing();
    const qreal bh = blockHeight() + m_rowSpacing;
    // Tested before the conversions to int, which round towards zero and would put a point just
    // outside the item into column or row 0.
    if (x < 0 || y < 0)
        return -1;
    const int col = int(x / bw);
    const int row = int(y / bh);
    if (col >= blocksPerRow)
        return -1;
    const qreal ix = x - col * bw;
    const qreal iy = y - row * bh;
    const int cx = int(ix / (m_cell + m_gap));
    const int cy = int(iy / (m_cell + m_gap));
    // The remainder within a cell's pitch tells square from gap. Example as for dayRect: (130, 15)
    // gives col 1, ix 54, cx 4 and cy 1, with remainders 6 and 3, both below 10, so the index is
    // 30 + 6 + 4 = 40.
    if (cx >= blockColumns || ix - cx * (m_cell + m_gap) >= m_cell || iy - cy * (m_cell + m_gap) >= m_cell)
        return -1;
    const int index = (row * blocksPerRow + col) * blockDays + cy * blockColumns + cx;
    // The space under a block can still look like a cell: by default iy = 60 gives cy 5 with
    // remainder 0. Its position, 30 or more, would run on into the next block's days, so it is
    // rejected here.
    if (cy * blockColumns + cx >= blockDays || index >= m_days->rowCount())
        return -1;
    return index;
}

QDate ReviewGrid::dateOf(int index) const
{
    return m_days && index >= 0 && index < m_days->rowCount() ? m_days->first().addDays(index) : QDate();
}

int ReviewGrid::countOf(int index) const
{
    return m_days && index >= 0 && index < m_days->rowCount() ? m_days->counts().at(index) : 0;
}

void ReviewGrid::paint(QPainter *painter)
{
    if (!m_days)
        return;
    painter->setPen(Qt::NoPen);
    const QList<int> &counts = m_days->counts();
    for (int i = 0; i < counts.size(); ++i) {
        const int level = ReviewDaysModel::levelOf(counts[i]);
        // A level without a colour, as when `colors` is not set yet, is drawn light gray.
        const QColor color = level < m_palette.size() ? m_palette[level] : QColor(Qt::lightGray);
        painter->setBrush(color);
        painter->drawRoundedRect(dayRect(i), 2, 2);
    }
}

} // namespace wl
