/*
 * Fills a text document with styled runs, either a text with its query highlighted or a rewrite
 * compared with its source. Each setter stores its value, emits inputsChanged and calls rebuild(),
 * which takes the runs from runs() and writes the whole document again. The joined text and the
 * number of marked runs are kept beside the document and announced through plainTextChanged.
 */
#include "views/FormattedText.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace wl {

namespace {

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
        f.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        f.setUnderlineColor(QColor(0xe1, 0x03, 0x00));
        break;
    // Other styles get an empty format and look like the document's default text.
    default:
        break;
    }
    return f;
}

} // namespace

FormattedText::FormattedText(QObject *parent)
    : QObject(parent)
{
}

template<typename T> void FormattedText::set(T &field, const T &value)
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

void FormattedText::setMode(Mode v) { set(m_mode, v); }
void FormattedText::setText(const QString &v) { set(m_text, v); }
void FormattedText::setSource(const QString &v) { set(m_source, v); }
void FormattedText::setByCharacter(bool v) { set(m_byCharacter, v); }
void FormattedText::setQuery(const QString &v) { set(m_query, v); }
void FormattedText::setFirstLineIndent(qreal v) { set(m_indent, v); }

TextRuns FormattedText::runs() const
{
    // The query matters only in highlight mode, the source and m_byCharacter only otherwise;
    // changing an input the current mode ignores still rebuilds the document.
    return m_mode == Mode::Highlight ? textruns::highlight(m_text, m_query)
                                     : textruns::rewrite(m_text, m_source, m_byCharacter);
}

void FormattedText::rebuild()
{
    const TextRuns shown = runs();
    QString plain;
    int marked = 0;
    for (const TextRun &run : shown) {
        plain += run.text;
        // Counts runs, not characters: plain, highlight, plain, highlight gives 2.
        if (run.style != TextRun::Style::Plain)
            ++marked;
    }
    // The text and the count above are worked out even without a document, so they stay current
    // before one is set.
    if (QTextDocument *doc = m_document ? m_document->textDocument() : nullptr) {
        QTextCursor cursor(doc);
        // One edit block spans the clearing, the inserts and the indent, so the document reports a
        // single finished change instead of passing through an empty state.
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        cursor.setCharFormat(QTextCharFormat());
        for (const TextRun &run : shown)
            cursor.insertText(run.text, formatOf(run.style));
        QTextCursor start(doc);
        QTextBlockFormat block = start.blockFormat();
        block.setTextIndent(m_indent);
        start.setBlockFormat(block);
        cursor.endEditBlock();
        doc->setModified(false);
        // Without this, an undo in an editable view could bring back the text of an earlier
        // rebuild.
        doc->clearUndoRedoStacks();
    }
    // Compared after the document is filled, so listeners find it up to date. The count is checked
    // as well because a new query can change the marks while the text stays the same.
    if (plain != m_plain || marked != m_marked) {
        m_plain = plain;
        m_marked = marked;
        Q_EMIT plainTextChanged();
    }
}

} // namespace wl
