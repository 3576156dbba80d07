#pragma once

#include "views/pick/ResultRunModel.h"

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QRectF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QTextDocument;

namespace wl {

// Fills an editable text item's document with the pick result and reads it back.
//
// The runs (a ResultRunModel, "\n" starting a paragraph) are inserted as text with character
// formats, never parsed as markup, so whatever the service sends is shown as the text it is.
// Added runs are bold and tagged; `marks` gives the rectangles (item coordinates) under the
// tagged text as it now stands, edits included, for the view to draw their underlines.
// `plainText()` is the text as the user sees it, line breaks as "\n", no markup. Once the user
// has edited the text, new runs leave it alone until runs are emptied (a new lookup).
// Thread: UI thread.
class ResultDocument : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(wl::ResultRunModel *runs READ runs WRITE setRuns NOTIFY runsChanged)
    // Line height of every paragraph, in pixels.
    Q_PROPERTY(qreal lineHeight READ lineHeight WRITE setLineHeight NOTIFY lineHeightChanged)
    // [{x, y, width, height}]: one rectangle per line piece of tagged text.
    Q_PROPERTY(QVariantList marks READ marks NOTIFY marksChanged)

public:
    explicit ResultDocument(QObject *parent = nullptr);

    QQuickTextDocument *document() const { return m_item; }
    void setDocument(QQuickTextDocument *document);
    ResultRunModel *runs() const { return m_model; }
    void setRuns(ResultRunModel *runs);
    qreal lineHeight() const { return m_lineHeight; }
    void setLineHeight(qreal v);
    QVariantList marks() const { return m_marks; }

    Q_INVOKABLE QString plainText() const;
    // Recomputes `marks` from the current layout.
    Q_INVOKABLE void updateMarks();

Q_SIGNALS:
    void documentChanged();
    void runsChanged();
    void lineHeightChanged();
    void marksChanged();

private:
    QTextDocument *textDocument() const;
    void scheduleFill();
    void fill();
    // The model's rows as they now stand.
    void takeRuns();

    QPointer<QQuickTextDocument> m_item;
    QPointer<ResultRunModel> m_model;
    QList<ResultRun> m_runs; // as last taken
    qreal m_lineHeight = 20;
    QVariantList m_marks;
    bool m_filling = false;
    bool m_fillPending = false;
    bool m_filled = false; // filled once: later changes not made by fill() are the user's
    bool m_edited = false; // the user changed the text since the last fill
};

} // namespace wl
