/*
 * Gives views window and focus helpers: a rounded window mask, questions about the focused text
 * input, a rule for the initial focus, and immediate layout or early drawing. The focus rule
 * builds on the text input checks and then walks the item tree for marked inputs. The helpers keep
 * no state between calls; only the translucency answer is stored, at construction.
 */
#include "ViewTools.h"

#include "platform/WindowSystem.h"

#include <QGuiApplication>
#include <QPointer>
#include <QRegion>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace wl {

namespace {

bool isTextInput(const QQuickItem *item)
{
    // Matched by class name, since Qt keeps these item classes in private headers.
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

void collectMarked(QQuickItem *item, QList<QPointer<QQuickItem>> &out)
{
    // A hidden item ends the walk for its whole subtree, so marked inputs inside it are left out.
    if (!item || !item->isVisible())
        return;
    if (isTextInput(item) && (item->objectName() == QLatin1String("first-focus") || item->property("firstFocus").toBool()))
        out.append(item);
    for (QQuickItem *child : item->childItems())
        collectMarked(child, out);
}

} // namespace

ViewTools::ViewTools(QObject *parent)
    : QObject(parent)
    , m_translucent(translucentWindowsSupported())
{
}

void ViewTools::setWindowShape(QQuickWindow *window, const QRectF &rect, qreal radius)
{
    if (!window)
        return;
    const QRect r = rect.toAlignedRect();
    if (r.isEmpty()) {
        // An empty region removes the mask, which makes the whole window visible again.
        window->setMask(QRegion());
        return;
    }
    // The corner diameter is held to the shorter side: a 200 by 40 rect with radius 30 gives d =
    // 40 and k = 20, a pill shape.
    const int d = qMin(int(radius * 2), qMin(r.width(), r.height()));
    const int k = d / 2;
    // Two overlapping bars form a cross that leaves out the four corners; the circles below round
    // them off.
    QRegion shape = QRegion(r.adjusted(k, 0, -k, 0)) | QRegion(r.adjusted(0, k, 0, -k));
    shape |= QRegion(QRect(r.left(), r.top(), d, d), QRegion::Ellipse);
    // QRect::right() is left + width - 1, hence the + 1: with left 0, width 200 and d = 40 the
    // circle starts at 160 and ends at pixel 199.
    shape |= QRegion(QRect(r.right() - d + 1, r.top(), d, d), QRegion::Ellipse);
    shape |= QRegion(QRect(r.left(), r.bottom() - d + 1, d, d), QRegion::Ellipse);
    shape |= QRegion(QRect(r.right() - d + 1, r.bottom() - d + 1, d, d), QRegion::Ellipse);
    window->setMask(shape);
}

QString ViewTools::selectedText(QQuickWindow *window)
{
    QQuickItem *item = window ? window->activeFocusItem() : nullptr;
    return isTextInput(item) ? item->property("selectedText").toString() : QString();
}

bool ViewTools::applicationActive()
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

bool ViewTools::textInputFocused(QQuickWindow *window)
{
    return window && isTextInput(window->activeFocusItem());
}

bool ViewTools::runFocusRule(QQuickItem *root, bool hasTranslation)
{
    if (hasTranslation || !root)
        return false;
    // May be null for a root outside any window; both checks below accept that.
    QQuickWindow *window = root->window();
    if (!selectedText(window).isEmpty() || textInputFocused(window))
        return false;
    QList<QPointer<QQuickItem>> marked;
    collectMarked(root, marked);
    if (marked.isEmpty())
        return false;
    // Focus moves on the next turn of the event loop. With root as context the call is dropped if
    // root is destroyed first, and the QPointers skip inputs deleted meanwhile. If several are
    // marked, each is asked in tree order, so the last request comes last.
    QTimer::singleShot(0, root, [marked] {
        for (const QPointer<QQuickItem> &item : marked)
            if (item)
                item->forceActiveFocus(Qt::OtherFocusReason);
    });
    // Means that a focus change has been scheduled, not that it has happened.
    return true;
}

} // namespace wl

namespace wl {

namespace {

void polishTree(QQuickItem *item)
{
    for (QQuickItem *child : item->childItems())
        polishTree(child);
    item->ensurePolished();
}

} // namespace

void ViewTools::layoutNow(QQuickItem *root)
{
    if (!root)
        return;
    // Children first: a positioner's size follows its children's; twice, for positioners
    // whose children are positioners that moved in the first pass.
    polishTree(root);
    polishTree(root);
}

void ViewTools::drawSoon(QQuickWindow *window)
{
    // The request below is posted, so drawing happens after the caller returns; the event queue
    // then owns the event.
    if (!window || !window->isExposed())
        return;
    // The window's own update request still arrives later; it finds nothing left to draw.
    QCoreApplication::postEvent(window, new QEvent(QEvent::UpdateRequest));
}

} // namespace wl
