/*
 * Lays out a completion from the point where the typed text ends and paints it. Changes to the
 * text, font, start, height limit or width run relayout(), which stores the lines to draw and, if
 * the text is too long, a separate last line with an ellipsis; paint() only draws what is stored.
 * A colour change repaints without a new layout.
 */
#include "views/launcher/CompletionDrawing.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace wl {

CompletionDrawing::CompletionDrawing(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    m_layout.setCacheEnabled(true);
}

void CompletionDrawing::setText(const QString &v)
{
    if (v == m_text)
        return;
    m_text = v;
    Q_EMIT textChanged();
    relayout();
}

void CompletionDrawing::setTailStart(QPointF v)
{
    if (v == m_start)
        return;
    m_start = v;
    relayout();
}

void CompletionDrawing::setMaxHeight(qreal v)
{
    // qFuzzyCompare() does not work against 0, the initial value, so both sides are shifted by 1.
    if (qFuzzyCompare(v + 1, m_maxHeight + 1))
        return;
    m_maxHeight = v;
    relayout();
}

void CompletionDrawing::setFont(const QFont &v)
{
    if (v == m_font)
        return;
    m_font = v;
    relayout();
}

void CompletionDrawing::setColor(const QColor &v)
{
    if (v == m_color)
        return;
    m_color = v;
    Q_EMIT colorChanged();
    update();
}

void CompletionDrawing::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // relayout() sets the implicit height, which can change the height; reacting to the width
    // alone keeps it from triggering itself.
    if (newGeometry.width() != oldGeometry.width())
        relayout();
}

void CompletionDrawing::relayout()
{
    m_layout.setText(m_text);
    m_layout.setFont(m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout.setTextOption(option);
    m_lines = 0;
    m_cutLine.clear();
    m_complete = true;
    const qreal full = width();
    // At least the line the tail starts on, however short the text area's lines are.
    const qreal bottom = std::max(m_maxHeight, m_start.y() + QFontMetricsF(m_font).height());
    qreal y = m_start.y();
    bool firstLine = true;
    int cutFrom = -1;
    m_layout.beginLayout();
    if (full > 0) {
        for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
            const qreal x = firstLine ? m_start.x() : 0;
            line.setLineWidth(std::max<qreal>(1, full - x));
            line.setPosition(QPointF(x, y));
            if (y + line.height() > bottom + 0.5) {
                cutFrom = line.textStart();
                break;
            }
            ++m_lines;
            y += line.height();
            firstLine = false;
        }
    }
    m_layout.endLayout();
    if (cutFrom >= 0 && m_lines > 0) {
        // The last line that fits ends with an ellipsis instead.
        const QTextLine last = m_layout.lineAt(m_lines - 1);
        const QFontMetricsF metrics(m_font);
        // Elides all the text from this line on, not just the line's own part, so that it
        // overflows and gets its ellipsis.
        m_cutLine = metrics.elidedText(m_text.mid(last.textStart()), Qt::ElideRight, full - last.position().x());
        // drawText() takes the baseline while a line's position is its top, so the ascent is
        // added.
        m_cutAt = QPointF(last.position().x(), last.position().y() + last.ascent());
        --m_lines;
        m_complete = false;
    } else if (cutFrom >= 0) {
        // Not even the first line fits, being taller than the font's own height allows for, so
        // nothing is drawn.
        m_complete = false;
    }
    // `y` started at the tail and still counts the cut line, so the height covers the space above
    // the tail and every line drawn.
    setImplicitHeight(std::ceil(y));
    Q_EMIT layoutChanged();
    update();
}

void CompletionDrawing::paint(QPainter *painter)
{
    painter->setPen(m_color);
    for (int i = 0; i < m_lines; ++i)
        m_layout.lineAt(i).draw(painter, QPointF(0, 0));
    if (!m_cutLine.isEmpty()) {
        painter->setFont(m_font);
        painter->drawText(m_cutAt, m_cutLine);
    }
}

} // namespace wl
