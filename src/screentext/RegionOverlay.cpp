/*
 * Paints one screen's share of a region pick and turns its mouse and key events into calls on the
 * shared picker. The window keeps no pick state of its own: handlers pass a step to the reader's
 * handle(), the reader runs it and emits pickChanged, and that signal schedules a repaint that
 * reads the picker afresh. The picker works in global coordinates, so painting shifts its
 * highlight by the screen's origin while input is passed on unshifted.
 */
#include "screentext/RegionOverlay.h"

#include "screentext/ScreenTextReader.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace wl {

namespace {

const QColor dim(0, 0, 0, 120);
const QColor outline(0x3b, 0xaa, 0xff);

} // namespace

RegionOverlay::RegionOverlay(ScreenTextReader &reader, QScreen *screen, QRect geometry, QImage still, bool managed)
    : m_reader(reader)
    , m_geometry(geometry)
    , m_still(std::move(still))
    , m_managed(managed)
{
    setScreen(screen);
    // Above everything, outside the window manager's care: it never becomes the active
    // window, so the focus stays with the application the text is for. A managed one is
    // active while the user picks; the window manager gives the focus back when it goes.
    if (managed)
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    else
        setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint | Qt::Tool);
    setTitle(QStringLiteral("Wordlark region picker"));
    setGeometry(geometry);
    setCursor(Qt::CrossCursor);
    // Every overlay repaints on a change, because a highlight can leave one screen as it enters
    // another.
    connect(&reader, &ScreenTextReader::pickChanged, this, [this] { update(); });
}

void RegionOverlay::showOverScreen()
{
    // An unmanaged window gets no focus from the window manager, so its keys depend on the
    // reader's keyboard grab.
    if (m_managed) {
        showFullScreen();
        requestActivate();
    } else {
        show();
    }
}

void RegionOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(QRect(QPoint(0, 0), m_geometry.size()), m_still);

    const RegionPicker &picker = m_reader.picker();
    // From global to window coordinates: on a screen at (1920,0) a highlight at (2000,100) starts
    // at (80,100). It may lie partly or wholly off this window.
    const QRect lit = picker.highlight().translated(-m_geometry.topLeft());
    QPainterPath shade;
    shade.addRect(QRectF(QPoint(0, 0), m_geometry.size()));
    if (!lit.isEmpty()) {
        QPainterPath hole;
        hole.addRect(QRectF(lit));
        shade = shade.subtracted(hole);
    }
    p.fillPath(shade, dim);

    const bool onThisScreen = lit.intersects(QRect(QPoint(0, 0), m_geometry.size()));
    if (!lit.isEmpty() && onThisScreen) {
        p.setPen(QPen(outline, picker.ownRectangle() ? 1 : 3));
        p.setBrush(Qt::NoBrush);
        // Moved half a point outward, the 1-point line runs just outside the region: for x from 10
        // to 30 it is centred on 9.5 and 30.5 and hides none of the content. The 3-point line
        // around a window reaches one point inside.
        p.drawRect(QRectF(lit).adjusted(-0.5, -0.5, 0.5, 0.5));

        // The size in pixels, beside the top-left corner (above it, or inside near the top).
        const qreal ratio = m_still.devicePixelRatio();
        // A region of 100 by 40 points on a screen of ratio 2 reads 200 × 80.
        const QString size =
            QStringLiteral("%1 × %2").arg(qRound(lit.width() * ratio)).arg(qRound(lit.height() * ratio));
        QFont font = p.font();
        font.setPixelSize(12);
        p.setFont(font);
        const QFontMetrics fm(font);
        QRect label(0, 0, fm.horizontalAdvance(size) + 12, fm.height() + 6);
        // With the region's top at 10 and a label 21 high, the label would end at 6 and start at
        // -14, so it goes inside, starting at 14.
        label.moveBottomLeft(lit.topLeft() - QPoint(0, 4));
        if (label.top() < 0)
            label.moveTopLeft(lit.topLeft() + QPoint(4, 4));
        if (label.right() >= m_geometry.width())
            label.moveRight(m_geometry.width() - 1);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 200));
        p.drawRoundedRect(label, 4, 4);
        p.setPen(Qt::white);
        p.drawText(label, Qt::AlignCenter, size);
    }

    // How to use it, at the top of the screen while nothing is being dragged.
    if (!picker.dragging()) {
        const QString hint =
            tr("拖动框选文字 · 单击选取窗口 · 方向键移动，Shift+方向键调整大小，Enter 确定 · Esc 取消");
        QFont font = p.font();
        font.setPixelSize(13);
        p.setFont(font);
        const QFontMetrics fm(font);
        QRect box(0, 0, fm.horizontalAdvance(hint) + 24, fm.height() + 12);
        box.moveTop(16);
        box.moveLeft((m_geometry.width() - box.width()) / 2);
        // Left out while the highlight reaches under it, so the hint does not cover what is being
        // picked.
        if (!box.intersects(lit)) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 190));
            p.drawRoundedRect(box, 6, 6);
            p.setPen(Qt::white);
            p.drawText(box, Qt::AlignCenter, hint);
        }
    }
}

void RegionOverlay::mousePressEvent(QMouseEvent *event)
{
    // Global, not window, position: while this window has the mouse grabbed it also gets events
    // from over other screens.
    const QPoint at = event->globalPosition().toPoint();
    if (event->button() == Qt::LeftButton)
        m_reader.handle([at](RegionPicker &p) { p.leftPressed(at); });
    else if (event->button() == Qt::RightButton)
        m_reader.handle([](RegionPicker &p) { p.rightPressed(); });
}

void RegionOverlay::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->globalPosition().toPoint();
    m_reader.handle([at](RegionPicker &p) { p.pointerMoved(at); });
}

void RegionOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->globalPosition().toPoint();
    if (event->button() == Qt::LeftButton)
        m_reader.handle([at](RegionPicker &p) { p.leftReleased(at); });
}

void RegionOverlay::keyPressEvent(QKeyEvent *event)
{
    using Key = RegionPicker::Key;
    std::optional<Key> key;
    switch (event->key()) {
    case Qt::Key_Left: key = Key::Left; break;
    case Qt::Key_Right: key = Key::Right; break;
    case Qt::Key_Up: key = Key::Up; break;
    case Qt::Key_Down: key = Key::Down; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: key = Key::Enter; break;
    case Qt::Key_Escape: key = Key::Escape; break;
    // Other keys do not reach the picker, so they cause no repaint either.
    default: return;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool fast = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    m_reader.handle([k = *key, shift, fast](RegionPicker &p) { p.keyPressed(k, shift, fast); });
}

} // namespace wl
