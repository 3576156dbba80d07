#pragma once

#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace wl {

class ReviewDaysModel;

// The review history grid, drawn as one item: the days of `days` in blocks of 30 (6 × 5
// cells, one block a month), six blocks a row, each day a small rounded square shaded by its
// level (`colors`, one per level, lightest first). One item instead of a delegate per day,
// so the review page opens quickly. `dayAt` answers which day lies under a point.
// Thread: UI thread.
class ReviewGrid : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *days READ days WRITE setDays NOTIFY daysChanged)
    Q_PROPERTY(QVariantList colors READ colors WRITE setColors NOTIFY layoutChanged)
    Q_PROPERTY(int cell READ cell WRITE setCell NOTIFY layoutChanged)
    Q_PROPERTY(int gap READ gap WRITE setGap NOTIFY layoutChanged)
    Q_PROPERTY(int rowSpacing READ rowSpacing WRITE setRowSpacing NOTIFY layoutChanged)

public:
    static constexpr int blockDays = 30;
    static constexpr int blockColumns = 6;
    static constexpr int blocksPerRow = 6;

    explicit ReviewGrid(QQuickItem *parent = nullptr);

    QObject *days() const;
    void setDays(QObject *days);
    QVariantList colors() const { return m_colors; }
    void setColors(const QVariantList &v);
    int cell() const { return m_cell; }
    void setCell(int v);
    int gap() const { return m_gap; }
    void setGap(int v);
    int rowSpacing() const { return m_rowSpacing; }
    void setRowSpacing(int v);

    // The day under (x, y) in the item, or -1 between days.
    Q_INVOKABLE int dayAt(qreal x, qreal y) const;
    // Where day `index` is drawn: {x, y, width, height} (empty for none).
    Q_INVOKABLE QRectF dayRect(int index) const;
    // The date and answer count of day `index`.
    Q_INVOKABLE QDate dateOf(int index) const;
    Q_INVOKABLE int countOf(int index) const;

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void daysChanged();
    void layoutChanged();

private:
    void relayout();
    qreal blockWidth() const { return blockColumns * m_cell + (blockColumns - 1) * m_gap; }
    qreal blockHeight() const;
    qreal columnSpacing() const;

    QPointer<ReviewDaysModel> m_days;
    QVariantList m_colors;
    QList<QColor> m_palette;
    int m_cell = 10;
    int m_gap = 2;
    int m_rowSpacing = 16;
};

} // namespace wl
