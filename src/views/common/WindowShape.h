#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace wl {

// Cuts a transparent window down to the rounded rectangle of one of its items when nothing
// composites the screen: without a compositing manager the window's transparent margin and
// corners would be drawn black around the panel. With one, the window keeps its full shape
// (its transparent parts show what is behind) and nothing is cut.
// While cutting, the window is cleared with `edgeColor` (when not transparent) instead of
// black, so the panel's anti-aliased rim blends into its own border colour at the corners.
// Thread: UI thread.
class WindowShape : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(QColor edgeColor READ edgeColor WRITE setEdgeColor NOTIFY edgeColorChanged)
    // Whether the window is being cut (no compositing manager).
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)

public:
    explicit WindowShape(QObject *parent = nullptr);

    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *item);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    QColor edgeColor() const { return m_edgeColor; }
    void setEdgeColor(const QColor &color);
    bool active() const { return m_active; }

    // True when a compositing manager runs on this X screen (or the platform is not X11).
    static bool screenComposited();

Q_SIGNALS:
    void targetChanged();
    void radiusChanged();
    void edgeColorChanged();
    void activeChanged();

private:
    void update();

    QPointer<QQuickItem> m_target;
    qreal m_radius = 0;
    QColor m_edgeColor = Qt::transparent;
    bool m_active = false;
};

} // namespace wl
