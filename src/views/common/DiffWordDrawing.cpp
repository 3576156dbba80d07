/*
 * Turns a word and its parts into styled runs, measures them and paints them. Setters for the
 * word's inputs go through setInput() to recompute(), which fetches new runs and, when they
 * differ, measures and repaints; setters for the look leave the runs alone. measure() and paint()
 * must choose the same branch of wraps(): one branch shares m_layout, the other m_advances, with
 * one entry per run in run order. The implicit size comes from measure() alone.
 */
#include "views/common/DiffWordDrawing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVariantMap>

#include <cmath>

namespace wl {

namespace {

const QColor kRemoved(0xe1, 0x03, 0x00);
const QColor kPrefix(0x00, 0x7c, 0x38);
const QColor kAddedLine(0, 200, 90, 128);

} // namespace

DiffWordDrawing::DiffWordDrawing(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    // measure() gives the still empty item the height of one line, so a view has a size to lay out
    // before a word is set.
    m_font.setPixelSize(15);
    measure();
}

// Notifies before recomputing, so a handler of inputsChanged that reads text or runs still gets
// the old ones; runsChanged is the signal to wait for. The equality check stops bindings that
// write the same value again from causing work.
template <typename T>
void DiffWordDrawing::setInput(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT inputsChanged();
    recompute();
}

void DiffWordDrawing::setOldWord(const QString &v)
{
    setInput(m_old, v);
}
void DiffWordDrawing::setNewWordPrefix(const QString &v)
{
    setInput(m_prefix, v);
}
void DiffWordDrawing::setNewWordSuffix(const QString &v)
{
    setInput(m_suffix, v);
}
void DiffWordDrawing::setAi(bool v)
{
    setInput(m_ai, v);
}
void DiffWordDrawing::setFirst(bool v)
{
    setInput(m_first, v);
}
void DiffWordDrawing::setForInput(bool v)
{
    setInput(m_forInput, v);
}

// Affects only the line under added letters, which takes no part in the size, so a repaint is
// enough and measure() is not needed.
void DiffWordDrawing::setNoBorder(bool v)
{
    if (v == m_noBorder)
        return;
    m_noBorder = v;
    Q_EMIT lookChanged();
    update();
}

// Advances and line breaks depend on the font, so they are measured again before the repaint; the
// runs themselves stay as they are.
void DiffWordDrawing::setFont(const QFont &v)
{
    if (v == m_font)
        return;
    m_font = v;
    Q_EMIT lookChanged();
    measure();
    update();
}

void DiffWordDrawing::setColor(const QColor &v)
{
    if (v == m_color)
        return;
    m_color = v;
    Q_EMIT lookChanged();
    update();
}

void DiffWordDrawing::setWrapWidth(qreal v)
{
    // qFuzzyCompare works relative to its operands and is of no use near 0, the default width.
    // Adding 1 to both sides gives it a usable scale.
    if (qFuzzyCompare(v + 1, m_wrapWidth + 1))
        return;
    m_wrapWidth = v;
    Q_EMIT lookChanged();
    measure();
    update();
}

void DiffWordDrawing::recompute()
{
    TextRuns runs = textruns::candidateWord(m_old, m_prefix, m_suffix, m_ai, m_first, m_forInput);
    if (runs == m_runs)
        return;
    // measure() reads m_runs, so the new runs must be stored first; runsChanged comes last, when
    // the size already fits them.
    m_runs = std::move(runs);
    measure();
    update();
    Q_EMIT runsChanged();
}

// Called with null by measure(), for the letters to lay out, and with a list by paint(), for the
// colours. Both calls must skip the same runs, or the ranges would point at the wrong letters of
// the layout.
QString DiffWordDrawing::wrappedText(QList<QTextLayout::FormatRange> *ranges) const
{
    QString out;
    for (const TextRun &run : m_runs) {
        // Over the input only the typed letters are drawn; the rest of the word is the
        // completion's (drawn behind, by the bar).
        if (run.style == TextRun::Style::Suffix || run.style == TextRun::Style::Added)
            continue;
        if (ranges && run.style == TextRun::Style::Removed) {
            QTextLayout::FormatRange range;
            // Taken before the run is appended, so it counts drawn letters only: after a plain
            // "he", a removed "l" gets start 2 and length 1.
            range.start = int(out.size());
            range.length = int(run.text.size());
            range.format.setForeground(kRemoved);
            ranges->append(range);
        }
        out += run.text;
    }
    return out;
}

// Fills either m_layout or m_advances and sets the implicit size, rounded up so that a fraction of
// a pixel is not cut off: 41.2 becomes 42. A changed line count is announced through runsChanged,
// the notifier of lineCount.
void DiffWordDrawing::measure()
{
    const int lines = m_lineCount;
    if (wraps()) {
        // The same breaks as a text area of this width: word boundaries, else anywhere.
        m_layout.setText(wrappedText(nullptr));
        m_layout.setFont(m_font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_layout.setTextOption(option);
        m_layout.setCacheEnabled(true);
        qreal y = 0;
        m_layout.beginLayout();
        // createLine() returns an invalid line once the text is used up, which ends the loop. Each
        // line is placed under the one before, so y ends as the height of them all.
        for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
            line.setLineWidth(m_wrapWidth);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        m_layout.endLayout();
        // The count never falls below 1, and with no line laid out the height falls back to one
        // line of the font.
        m_lineCount = std::max(1, m_layout.lineCount());
        const qreal height = m_layout.lineCount() > 0 ? y : QFontMetricsF(m_font).height();
        setImplicitSize(std::ceil(m_wrapWidth), std::ceil(height));
        if (lines != m_lineCount)
            Q_EMIT runsChanged();
        return;
    }
    m_lineCount = 1;
    if (lines != m_lineCount)
        Q_EMIT runsChanged();
    const QFontMetricsF metrics(m_font);
    m_advances.clear();
    qreal width = 0;
    for (const TextRun &run : std::as_const(m_runs)) {
        m_advances << metrics.horizontalAdvance(run.text);
        width += m_advances.last();
    }
    setImplicitSize(std::ceil(width), std::ceil(metrics.height()));
}

QString DiffWordDrawing::text() const
{
    QString out;
    for (const TextRun &run : m_runs)
        out += run.text;
    return out;
}

QVariantList DiffWordDrawing::runList() const
{
    QVariantList out;
    for (const TextRun &run : m_runs)
        out << QVariantMap{{QStringLiteral("text"), run.text}, {QStringLiteral("kind"), kindName(run.style)}};
    return out;
}

void DiffWordDrawing::paint(QPainter *painter)
{
    if (wraps()) {
        QList<QTextLayout::FormatRange> ranges;
        // Only the ranges are wanted here; the text was given to m_layout by measure(). The ranges
        // change colour alone, so the breaks found there still hold.
        wrappedText(&ranges);
        painter->setPen(m_color);
        m_layout.draw(painter, QPointF(0, 0), ranges);
        return;
    }
    const QFontMetricsF metrics(m_font);
    // drawText() with a point takes the baseline, not the top, so the text starts one ascent below
    // the item's upper edge.
    const qreal baseline = metrics.ascent();
    qreal x = 0;
    for (qsizetype i = 0; i < m_runs.size(); ++i) {
        const TextRun &run = m_runs.at(i);
        const qreal advance = m_advances.value(i);
        QColor ink = m_color;
        qreal opacity = 1;
        bool struck = false;
        switch (run.style) {
        case TextRun::Style::Removed:
            ink = kRemoved;
            struck = !m_forInput;
            break;
        case TextRun::Style::Prefix:
            if (!m_forInput)
                ink = kPrefix;
            break;
        case TextRun::Style::Suffix:
            // Transparent ink makes the alpha test below skip the text, while x still moves on by
            // the run's advance.
            if (m_forInput)
                ink = Qt::transparent;
            else
                opacity = 0.5;
            break;
        default: break;
        }
        if (ink.alpha() > 0) {
            QFont font = m_font;
            font.setStrikeOut(struck);
            painter->setFont(font);
            painter->setPen(ink);
            // Set anew for each drawn run, so the half strength of a suffix does not carry over to
            // the next run.
            painter->setOpacity(opacity);
            painter->drawText(QPointF(x, baseline), run.text);
        }
        // Letters only the candidate has: a line under them.
        if (run.style == TextRun::Style::Added && !m_noBorder) {
            painter->setOpacity(1);
            // One pixel high, 3 pixels below the baseline and as wide as the run, so neighbouring
            // added runs get a joined line.
            painter->fillRect(QRectF(x, baseline + 3, advance, 1), kAddedLine);
        }
        x += advance;
    }
}

// These strings are what QML receives as `kind`, so renaming one affects the views that compare
// them. Plain is called "common" there.
QString DiffWordDrawing::kindName(TextRun::Style style)
{
    switch (style) {
    case TextRun::Style::Plain: return QStringLiteral("common");
    case TextRun::Style::Added: return QStringLiteral("added");
    case TextRun::Style::Removed: return QStringLiteral("removed");
    case TextRun::Style::Highlight: return QStringLiteral("highlight");
    case TextRun::Style::Prefix: return QStringLiteral("prefix");
    case TextRun::Style::Suffix: return QStringLiteral("suffix");
    }
    // Reached only by a value outside the enumeration, as the switch names its cases without a
    // default.
    return {};
}

} // namespace wl
