/*
 * Turns the runs of a ResultRunModel into formatted text in a text item's document and reads the
 * text and its underline positions back out. Changes to the model, document or line height are
 * stored first and end in one queued fill, which rebuilds the whole document from the stored runs.
 * Changes made outside a fill count as the user's edits and keep a growing answer from overwriting
 * them. Marks are recomputed from the finished layout after fills, edits and size changes.
 */
#include "ResultDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace wl {

namespace {

// Character-format property that tags text the service added.
constexpr int addedProperty = QTextFormat::UserProperty + 1;

} // namespace

ResultDocument::ResultDocument(QObject *parent)
    : QObject(parent)
{
}

QTextDocument *ResultDocument::textDocument() const
{
    return m_item ? m_item->textDocument() : nullptr;
}

void ResultDocument::setDocument(QQuickTextDocument *document)
{
    if (m_item == document)
        return;
    // Has to run before m_item changes, because textDocument() looks the old document up through
    // it.
    if (QTextDocument *old = textDocument())
        disconnect(old, nullptr, this, nullptr);
    m_item = document;
    if (QTextDocument *doc = textDocument()) {
        // Edits move the tagged text; the marks follow once the layout has caught up.
        connect(doc, &QTextDocument::contentsChanged, this, [this] {
            // The fill's own clear and inserts also emit contentsChanged; without this check they
            // would count as user edits.
            if (m_filling)
                return;
            // Before the first fill the text item may still set its own empty text, which is no
            // edit.
            if (m_filled)
                m_edited = true;
            QMetaObject::invokeMethod(this, &ResultDocument::updateMarks, Qt::QueuedConnection);
        });
        // A new width wraps lines elsewhere without any edit, so the marks must follow the layout
        // size too.
        connect(doc->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { QMetaObject::invokeMethod(this, &ResultDocument::updateMarks, Qt::QueuedConnection); });
    }
    scheduleFill();
    Q_EMIT documentChanged();
}

void ResultDocument::setRuns(ResultRunModel *model)
{
    if (m_model == model)
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model) {
        // One change may arrive through both signals; takeRuns() ignores rows equal to those it
        // already holds.
        connect(m_model, &RowListModel::replaced, this, &ResultDocument::takeRuns);
        connect(m_model, &QAbstractItemModel::modelReset, this, &ResultDocument::takeRuns);
    }
    takeRuns();
    Q_EMIT runsChanged();
}

void ResultDocument::takeRuns()
{
    const QList<ResultRun> runs = m_model ? m_model->rows() : QList<ResultRun>();
    if (m_runs == runs)
        return;
    // The user's edits stay while the answer grows (a streamed answer, then its marked
    // form); a new answer (after the empty one a lookup starts with) replaces them.
    const bool keepEdits = m_edited && !runs.isEmpty() && !m_runs.isEmpty();
    // Stored even when the edits stay: the next comparison, and the test for an emptied answer,
    // need the latest rows.
    m_runs = runs;
    if (!keepEdits) {
        m_edited = false;
        scheduleFill();
    }
}

void ResultDocument::setLineHeight(qreal v)
{
    if (qFuzzyCompare(m_lineHeight, v))
        return;
    m_lineHeight = v;
    scheduleFill();
    Q_EMIT lineHeightChanged();
}

void ResultDocument::scheduleFill()
{
    // The text item sets its own (empty) text once it is complete, which clears the document:
    // fill it after that, on the next turn of the event loop, once for any number of changes.
    if (m_fillPending)
        return;
    m_fillPending = true;
    QMetaObject::invokeMethod(this, &ResultDocument::fill, Qt::QueuedConnection);
}

void ResultDocument::fill()
{
    // Cleared before the early return, so that a document set later can schedule a fill again.
    m_fillPending = false;
    QTextDocument *doc = textDocument();
    if (!doc)
        return;
    m_filling = true;
    doc->clear();
    QTextCursor cursor(doc);
    // Lines `lineHeight` apart, the text at the top of each line's box (a fixed height would
    // push it to the bottom).
    QTextBlockFormat block;
    // LineDistanceHeight adds space below the font's own height: for a line height of 20 and a
    // natural height of 16 it adds 4. A font already taller than the line height gets no extra.
    const qreal natural = QFontMetricsF(doc->defaultFont()).height();
    if (m_lineHeight > natural)
        block.setLineHeight(m_lineHeight - natural, QTextBlockFormat::LineDistanceHeight);
    cursor.setBlockFormat(block);
    QTextCharFormat plain;
    QTextCharFormat added;
    added.setFontWeight(QFont::Bold);
    added.setProperty(addedProperty, true);
    for (const ResultRun &run : std::as_const(m_runs)) {
        const QTextCharFormat &format = run.added ? added : plain;
        // Only a "\n" opens a new block, so neighbouring runs continue the same paragraph: "a\nb"
        // followed by "c" gives the paragraphs "a" and "bc".
        const QStringList lines = run.text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                cursor.insertBlock(block, plain);
            cursor.insertText(lines[i], format);
        }
    }
    // Otherwise undo could take the filled-in answer away.
    doc->clearUndoRedoStacks();
    m_filling = false;
    m_filled = true;
    // Called directly, since contentsChanged was ignored during the fill.
    updateMarks();
}

QString ResultDocument::plainText() const
{
    const QTextDocument *doc = textDocument();
    if (!doc)
        return QString();
    // toRawText() keeps characters such as no-break spaces that toPlainText() would replace, but
    // leaves Unicode separators between paragraphs and lines, which are turned into "\n" here.
    QString text = doc->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

void ResultDocument::updateMarks()
{
    QVariantList marks;
    if (QTextDocument *doc = textDocument()) {
        QAbstractTextDocumentLayout *layout = doc->documentLayout();
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            const QTextLayout *lines = block.layout();
            if (!lines)
                continue;
            const QPointF origin = layout->blockBoundingRect(block).topLeft();
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid() || !fragment.charFormat().property(addedProperty).toBool())
                    continue;
                // Fragment positions count from the start of the document, text line positions
                // from the start of the block.
                const int start = fragment.position() - block.position();
                const int end = start + fragment.length();
                for (int i = 0; i < lines->lineCount(); ++i) {
                    const QTextLine line = lines->lineAt(i);
                    const int from = std::max(start, line.textStart());
                    const int to = std::min(end, line.textStart() + line.textLength());
                    if (from >= to)
                        continue;
                    const qreal x1 = line.cursorToX(from);
                    const qreal x2 = line.cursorToX(to);
                    // In right-to-left text the end lies left of the start, hence the minimum and
                    // the absolute width. The y value is the line's baseline.
                    marks.append(QVariantMap{{QStringLiteral("x"), origin.x() + std::min(x1, x2)},
                                             {QStringLiteral("y"), origin.y() + line.y() + line.ascent()},
                                             {QStringLiteral("width"), std::abs(x2 - x1)}});
                }
            }
        }
    }
    // Many layout signals leave the rectangles as they were; the view is then not notified.
    if (marks == m_marks)
        return;
    m_marks = marks;
    Q_EMIT marksChanged();
}

} // namespace wl
