#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QTextLayout>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The rest of a completion, drawn where the typed text ends: from `tailStart` (the end of
// the typed text, item coordinates) to the right edge, then on full lines below, wrapping as
// the text area does (word boundaries, else anywhere). It stays inside the text area's lines:
// whatever does not fit in `maxHeight` is cut off with an ellipsis, so the completion never
// runs past the text area's edge nor over what stands below it. The item is as wide as the
// text area's text; `font` is the text area's.
// Thread: UI thread.
class CompletionDrawing : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QPointF tailStart READ tailStart WRITE setTailStart NOTIFY layoutChanged)
    Q_PROPERTY(qreal maxHeight READ maxHeight WRITE setMaxHeight NOTIFY layoutChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY layoutChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // Whether all of `text` is drawn (false when the end was cut off).
    Q_PROPERTY(bool complete READ complete NOTIFY layoutChanged)

public:
    explicit CompletionDrawing(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &v);
    QPointF tailStart() const { return m_start; }
    void setTailStart(QPointF v);
    qreal maxHeight() const { return m_maxHeight; }
    void setMaxHeight(qreal v);
    QFont font() const { return m_font; }
    void setFont(const QFont &v);
    QColor color() const { return m_color; }
    void setColor(const QColor &v);
    bool complete() const { return m_complete; }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void textChanged();
    void layoutChanged();
    void colorChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void relayout();

    QString m_text;
    QPointF m_start;
    qreal m_maxHeight = 0;
    QFont m_font;
    QColor m_color = Qt::black;
    bool m_complete = true;
    QTextLayout m_layout;
    int m_lines = 0; // of m_layout that are drawn as laid out
    // The last drawn line when cut: its text with an ellipsis, and where it stands.
    QString m_cutLine;
    QPointF m_cutAt;
};

} // namespace wl
