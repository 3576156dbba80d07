#pragma once

#include "views/TextRuns.h"

#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>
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
    void setOldWord(const QString &v);
    void setNewWordPrefix(const QString &v);
    void setNewWordSuffix(const QString &v);
    void setAi(bool v);
    void setFirst(bool v);
    void setForInput(bool v);
    void setNoBorder(bool v);
    void setFont(const QFont &v);
    void setColor(const QColor &v);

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
    template<typename T> void setInput(T &field, const T &value);
    void recompute();
    void measure();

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
};

} // namespace wl
