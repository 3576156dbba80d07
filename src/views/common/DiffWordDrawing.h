#pragma once

#include "views/common/TextRuns.h"

#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>
#include <QTextLayout>
#include <QtQml/qqmlregistration.h>

namespace wl {

// A candidate word drawn against the text the user typed (the runs of
// textruns::candidateWord), painted by one item rather than an item per run: the word is
// redrawn on every keystroke for every candidate shown.
// Runs, left to right, each at its own advance: typed-only letters ("removed") red, struck
// through unless `forInput`; candidate-only letters ("added") underlined in translucent green
// (a 2 px see-through line with `noBorder`); the typed part ("prefix") green, the rest of the
// word ("suffix") at half strength; with `forInput` the drawing lies over the input's own
// letters, so the prefix takes `color` and the suffix is left out. Its implicit size is the
// runs' advances by one line of `font`; `text` is what the user reads.
// With `forInput` and a `wrapWidth` above 0 the typed letters wrap as a text area of that
// width wraps them (at word boundaries, anywhere inside a word longer than a line), so that
// each stands over its own letter on every line; the implicit size is then that width by the
// lines' height.
// Thread: UI thread.
class DiffWordDrawing : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString oldWord READ oldWord WRITE setOldWord NOTIFY inputsChanged)
    Q_PROPERTY(QString newWordPrefix READ newWordPrefix WRITE setNewWordPrefix NOTIFY inputsChanged)
    Q_PROPERTY(QString newWordSuffix READ newWordSuffix WRITE setNewWordSuffix NOTIFY inputsChanged)
    Q_PROPERTY(bool ai READ ai WRITE setAi NOTIFY inputsChanged)
    Q_PROPERTY(bool first READ first WRITE setFirst NOTIFY inputsChanged)
    Q_PROPERTY(bool forInput READ forInput WRITE setForInput NOTIFY inputsChanged)
    Q_PROPERTY(bool noBorder READ noBorder WRITE setNoBorder NOTIFY lookChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY lookChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY lookChanged)
    Q_PROPERTY(qreal wrapWidth READ wrapWidth WRITE setWrapWidth NOTIFY lookChanged)
    // Lines drawn: 1 unless wrapped.
    Q_PROPERTY(int lineCount READ lineCount NOTIFY runsChanged)
    // The drawn runs joined.
    Q_PROPERTY(QString text READ text NOTIFY runsChanged)
    // The runs as [{text, kind}], kind one of "common", "added", "removed", "prefix", "suffix".
    Q_PROPERTY(QVariantList runs READ runList NOTIFY runsChanged)

public:
    explicit DiffWordDrawing(QQuickItem *parent = nullptr);

    QString oldWord() const { return m_old; }
    QString newWordPrefix() const { return m_prefix; }
    QString newWordSuffix() const { return m_suffix; }
    bool ai() const { return m_ai; }
    bool first() const { return m_first; }
    bool forInput() const { return m_forInput; }
    bool noBorder() const { return m_noBorder; }
    QFont font() const { return m_font; }
    QColor color() const { return m_color; }
    qreal wrapWidth() const { return m_wrapWidth; }
    int lineCount() const { return m_lineCount; }
    void setOldWord(const QString &v);
    void setNewWordPrefix(const QString &v);
    void setNewWordSuffix(const QString &v);
    void setAi(bool v);
    void setFirst(bool v);
    void setForInput(bool v);
    void setNoBorder(bool v);
    void setFont(const QFont &v);
    void setColor(const QColor &v);
    void setWrapWidth(qreal v);

    const TextRuns &runs() const { return m_runs; }
    QString text() const;
    QVariantList runList() const;

    void paint(QPainter *painter) override;

    static QString kindName(TextRun::Style style);

Q_SIGNALS:
    void inputsChanged();
    void lookChanged();
    void runsChanged();

private:
    template <typename T>
    void setInput(T &field, const T &value);
    void recompute();
    void measure();
    bool wraps() const { return m_forInput && m_wrapWidth > 0; }
    // The drawn letters of a wrapping drawing, and the runs' ranges in them.
    QString wrappedText(QList<QTextLayout::FormatRange> *ranges) const;

    QString m_old;
    QString m_prefix;
    QString m_suffix;
    bool m_ai = false;
    bool m_first = false;
    bool m_forInput = false;
    bool m_noBorder = false;
    QFont m_font;
    QColor m_color = QColor(0x1d, 0x1d, 0x1f);
    TextRuns m_runs;
    QList<qreal> m_advances; // of each run, in m_font
    qreal m_wrapWidth = 0;
    int m_lineCount = 1;
    QTextLayout m_layout; // laid out only while wrapping
};

} // namespace wl
