/*
 * Writes styled runs into a text document and works out where the highlighted stretches lie on
 * screen. A changed input leads to rebuild(), which replaces the whole document and notes the
 * highlights' positions in m_ranges. updateMarks() later turns these into rectangles, queued after
 * a rebuild and again when the layout reports a new size. The two steps are apart because the
 * rectangles need finished lines, while the positions are known during insertion.
 */
#include "views/common/FormattedText.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace wl {

namespace {

// Styles without a case get an empty format and look like plain text.
QTextCharFormat formatOf(TextRun::Style style)
{
    QTextCharFormat f;
    switch (style) {
    case TextRun::Style::Added:
        f.setFontWeight(QFont::Bold);
        f.setFontUnderline(true);
        f.setUnderlineColor(QColor(0, 200, 90, 153));
        break;
    case TextRun::Style::Highlight:
        f.setFontWeight(QFont::Bold);
        f.setForeground(QColor(0x00, 0x62, 0x2c));
        break;
    default: break;
    }
    return f;
}

} // namespace

FormattedText::FormattedText(QObject *parent)
    : QObject(parent)
{
}

// A change to an input the current mode does not use, such as the query in Rewrite, still rebuilds
// the document. inputsChanged goes out first, so its handlers still see the former plainText.
template <typename T>
void FormattedText::set(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT inputsChanged();
    rebuild();
}

void FormattedText::setDocument(QQuickTextDocument *v)
{
    if (m_document == v)
        return;
    m_document = v;
    Q_EMIT inputsChanged();
    rebuild();
}

void FormattedText::setMode(Mode v)
{
    set(m_mode, v);
}
void FormattedText::setText(const QString &v)
{
    set(m_text, v);
}
void FormattedText::setSource(const QString &v)
{
    set(m_source, v);
}
void FormattedText::setByCharacter(bool v)
{
    set(m_byCharacter, v);
}
void FormattedText::setQuery(const QString &v)
{
    set(m_query, v);
}
void FormattedText::setFirstLineIndent(qreal v)
{
    set(m_indent, v);
}

// Highlight looks at the text and query only; Rewrite looks at the text, source and byCharacter.
TextRuns FormattedText::runs() const
{
    return m_mode == Mode::Highlight ? textruns::highlight(m_text, m_query)
                                     : textruns::rewrite(m_text, m_source, m_byCharacter);
}

// The plain text and the count of marked runs are worked out even without a document, so plainText
// and marked stay usable then.
void FormattedText::rebuild()
{
    const TextRuns shown = runs();
    QString plain;
    int marked = 0;
    for (const TextRun &run : shown) {
        plain += run.text;
        if (run.style != TextRun::Style::Plain)
            ++marked;
    }
    m_ranges.clear();
    if (QTextDocument *doc = m_document ? m_document->textDocument() : nullptr) {
        // Without this, each rebuild would add one more connection and updateMarks() would run
        // several times per layout change.
        QObject::disconnect(m_layoutConnection);
        m_layoutConnection = connect(doc->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                                     &FormattedText::updateMarks, Qt::QueuedConnection);
        QTextCursor cursor(doc);
        // Groups the removal, the insertions and the indent into one edit, so the layout handles
        // them together instead of after each run.
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        cursor.setCharFormat(QTextCharFormat());
        // The emptied document keeps its first block's format, and the lines of the new text
        // would inherit the indent from it: they start unindented, the first gets the indent
        // below.
        QTextBlockFormat plain = cursor.blockFormat();
        plain.setTextIndent(0);
        cursor.setBlockFormat(plain);
        for (const TextRun &run : shown) {
            // The cursor stands where the run is about to go, so this must come before
            // insertText(): runs "a " and a highlighted "cat" give (2, 3).
            if (run.style == TextRun::Style::Highlight)
                m_ranges.append({cursor.position(), int(run.text.size())});
            cursor.insertText(run.text, formatOf(run.style));
        }
        // A new cursor stands at position 0, so only the first block gets the indent; the other
        // one is now at the end of the text.
        QTextCursor start(doc);
        QTextBlockFormat block = start.blockFormat();
        block.setTextIndent(m_indent);
        start.setBlockFormat(block);
        cursor.endEditBlock();
        doc->setModified(false);
        // Keeps an undo in the text field from taking back the text filled in here.
        doc->clearUndoRedoStacks();
    }
    // The count is compared too, since the same text can come with other marks, for example after
    // a new query.
    if (plain != m_plain || marked != m_marked) {
        m_plain = plain;
        m_marked = marked;
        Q_EMIT plainTextChanged();
    }
    // Needed besides the connection above: new highlights in an unchanged text may leave the
    // document's size as it was, and then no size signal comes.
    QMetaObject::invokeMethod(this, &FormattedText::updateMarks, Qt::QueuedConnection);
}

// Gives one rectangle per highlight and line, so a stretch that wraps onto a second line gets two.
// Outside Highlight mode or without a document the list becomes empty, which clears earlier marks.
void FormattedText::updateMarks()
{
    QVariantList marks;
    QTextDocument *doc = m_document ? m_document->textDocument() : nullptr;
    if (doc && m_mode == Mode::Highlight) {
        QAbstractTextDocumentLayout *layout = doc->documentLayout();
        for (const auto &[start, length] : std::as_const(m_ranges)) {
            const int end = start + length;
            for (QTextBlock block = doc->findBlock(start); block.isValid() && block.position() < end;
                 block = block.next()) {
                const QTextLayout *lines = block.layout();
                if (!lines)
                    continue;
                const QPointF origin = layout->blockBoundingRect(block).topLeft();
                for (int i = 0; i < lines->lineCount(); ++i) {
                    const QTextLine line = lines->lineAt(i);
                    // Cuts the stretch to this line, in document positions: a stretch from 10 to
                    // 20 on a line covering 15 to 30 leaves 15 to 20. An empty cut means the line
                    // holds none of it.
                    const int from = std::max(start, block.position() + line.textStart());
                    const int to = std::min(end, block.position() + line.textStart() + line.textLength());
                    if (from >= to)
                        continue;
                    // cursorToX() counts from the start of the block, hence the subtraction. In
                    // right-to-left text x2 can be less than x1, so the smaller one is taken as
                    // the left edge and the difference made positive.
                    const qreal x1 = line.cursorToX(from - block.position());
                    const qreal x2 = line.cursorToX(to - block.position());
                    marks.append(QRectF(origin.x() + std::min(x1, x2), origin.y() + line.y() + line.ascent(),
                                        std::abs(x2 - x1), line.descent()));
                }
            }
        }
    }
    if (marks != m_marks) {
        m_marks = marks;
        Q_EMIT marksChanged();
    }
}

} // namespace wl
