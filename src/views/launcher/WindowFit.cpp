/*
 * Fits the window to the target's height and tracks the room on its screen. Height changes while
 * active, a new target and activation start a zero-interval timer whose timeout runs fitNow, which
 * lays the target out before reading its height. Scene and screen changes take a separate path
 * through watchScreen to updateRoom, which works even while inactive.
 */
#include "WindowFit.h"

#include "ViewTools.h"
#include "assistant/TranslateStore.h"

#include <QQuickWindow>
#include <QScreen>

#include <cmath>

namespace wl {

WindowFit::WindowFit(QQuickItem *parent)
    : QQuickItem(parent)
{
    m_later.setSingleShot(true);
    m_later.setInterval(0);
    connect(&m_later, &QTimer::timeout, this, &WindowFit::fitNow);
}

void WindowFit::setTarget(QQuickItem *target)
{
    if (m_target == target)
        return;
    // Without this, the previous target's height changes would go on requesting fits.
    disconnect(m_targetHeight);
    m_target = target;
    if (m_target)
        m_targetHeight = connect(m_target, &QQuickItem::heightChanged, this, [this] {
            if (m_active)
                fitSoon();
        });
    Q_EMIT targetChanged();
    if (m_active)
        fitSoon();
}

void WindowFit::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
    if (m_active)
        fitSoon();
    else
        m_later.stop();
}

void WindowFit::fitSoon()
{
    m_later.start();
}

void WindowFit::fitNow()
{
    m_later.stop();
    // Runs before the early return, so room is refreshed even when no fit follows.
    updateRoom();
    if (!m_active || !m_target || !m_store)
        return;
    ViewTools::layoutNow(m_target);
    // Laying out may have changed the height again: this fit takes the final one.
    m_later.stop();
    const double height = m_target->height();
    m_store->resize(TranslateStore::windowWidth, height);
    if (height > 0)
        ViewTools::keepOnScreen(window(), int(std::ceil(height + TranslateStore::windowMargin)));
}

void WindowFit::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange)
        watchScreen();
}

void WindowFit::watchScreen()
{
    // This slot runs again on each screen change, so the old connections go first; otherwise they
    // would pile up and a former screen could still trigger updates.
    disconnect(m_windowScreen);
    disconnect(m_screenArea);
    if (QQuickWindow *w = window()) {
        m_windowScreen = connect(w, &QWindow::screenChanged, this, &WindowFit::watchScreen);
        if (QScreen *s = w->screen())
            m_screenArea = connect(s, &QScreen::availableGeometryChanged, this, &WindowFit::updateRoom);
    }
    updateRoom();
}

void WindowFit::updateRoom()
{
    const int available = ViewTools::availableHeight(window());
    const int room = available > 0 ? available - int(TranslateStore::windowMargin) : 0;
    if (room == m_room)
        return;
    m_room = room;
    Q_EMIT roomChanged();
}

} // namespace wl
