#pragma once

#include "views/common/TextRuns.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace wl {

// Fills a TextEdit's document with formatted runs, character formats only: the text of a
// sentence, a query or a service answer is inserted as text and never parsed as markup.
//  - mode Rewrite: `text` against `source` (textruns::rewrite): added words bold with a green
//    underline, dropped ones left out.
//  - mode Highlight: `text` with every occurrence of `query` highlighted (textruns::highlight).
// The document is rebuilt whenever an input changes; `plainText` is what it then shows.
// Thread: UI thread. The document belongs to its TextEdit.
class FormattedText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY inputsChanged)
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY inputsChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY inputsChanged)
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY inputsChanged)
    Q_PROPERTY(bool byCharacter READ byCharacter WRITE setByCharacter NOTIFY inputsChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY inputsChanged)
    // Room left before the first line (for a chip standing in front of the text), in pixels.
    Q_PROPERTY(qreal firstLineIndent READ firstLineIndent WRITE setFirstLineIndent NOTIFY inputsChanged)
    Q_PROPERTY(QString plainText READ plainText NOTIFY plainTextChanged)
    // Number of highlighted or added runs now shown.
    Q_PROPERTY(int marked READ marked NOTIFY plainTextChanged)
    // Mode Highlight: where each highlighted stretch sits on each line, as rectangles
    // {x, y, width, height} in the document's coordinates, y at the text's baseline; the view
    // draws a wavy line there (the scene graph's text draws straight underlines only).
    // Follows the document's layout (width changes, fonts).
    Q_PROPERTY(QVariantList marks READ marks NOTIFY marksChanged)

public:
    enum class Mode { Rewrite, Highlight };
    Q_ENUM(Mode)

    explicit FormattedText(QObject *parent = nullptr);

    QQuickTextDocument *document() const { return m_document; }
    Mode mode() const { return m_mode; }
    QString text() const { return m_text; }
    QString source() const { return m_source; }
    bool byCharacter() const { return m_byCharacter; }
    QString query() const { return m_query; }
    qreal firstLineIndent() const { return m_indent; }
    QString plainText() const { return m_plain; }
    int marked() const { return m_marked; }
    QVariantList marks() const { return m_marks; }

    void setDocument(QQuickTextDocument *v);
    void setMode(Mode v);
    void setText(const QString &v);
    void setSource(const QString &v);
    void setByCharacter(bool v);
    void setQuery(const QString &v);
    void setFirstLineIndent(qreal v);

    TextRuns runs() const;

Q_SIGNALS:
    void inputsChanged();
    void plainTextChanged();
    void marksChanged();

private:
    template <typename T>
    void set(T &field, const T &value);
    void rebuild();
    void updateMarks();

    QPointer<QQuickTextDocument> m_document;
    Mode m_mode = Mode::Rewrite;
    QString m_text;
    QString m_source;
    bool m_byCharacter = false;
    QString m_query;
    qreal m_indent = 0;
    QString m_plain;
    int m_marked = 0;
    // Highlighted stretches as (start, length) in the document.
    QList<QPair<int, int>> m_ranges;
    QVariantList m_marks;
    QMetaObject::Connection m_layoutConnection;
};

} // namespace wl
