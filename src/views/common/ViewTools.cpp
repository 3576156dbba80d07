/*
 * Answers window-wide questions from the item tree and carries out steps on a window: its mask,
 * focus, position, layout and drawing. Apart from the translucency flag read in the constructor,
 * no state is kept here; results live in the window and its items. The focus rule builds on the
 * small focus queries, and keepOnScreen() on screenOf() and fitOnScreen(). Given a null window or
 * item, the public methods do nothing or return an empty answer.
 */
#include "ViewTools.h"

#include "platform/WindowPlace.h"
#include "platform/WindowSystem.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QRegion>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace wl {

namespace {

bool isTextInput(const QQuickItem *item)
{
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

void collectMarked(QQuickItem *item, QList<QPointer<QQuickItem>> &out)
{
    // isVisible() is also false when an ancestor is hidden, so a hidden page is skipped with its
    // whole subtree. Matches are listed parent before child.
    if (!item || !item->isVisible())
        return;
    if (isTextInput(item)
        && (item->objectName() == QLatin1String("first-focus") || item->property("firstFocus").toBool()))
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
        window->setMask(QRegion());
        return;
    }
    // The diameter is capped by the shorter side, so the corner circles stay inside the rectangle.
    // The two bars form a cross whose four empty corners the ellipses fill.
    const int d = qMin(int(radius * 2), qMin(r.width(), r.height()));
    const int k = d / 2;
    QRegion shape = QRegion(r.adjusted(k, 0, -k, 0)) | QRegion(r.adjusted(0, k, 0, -k));
    shape |= QRegion(QRect(r.left(), r.top(), d, d), QRegion::Ellipse);
    // right() and bottom() are the last pixels inside, hence the + 1: with left 0, width 100 and d
    // 20, right() is 99 and the circle covers 80 to 99.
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

bool ViewTools::focusIsHidden(QQuickWindow *window)
{
    QQuickItem *focused = window ? window->activeFocusItem() : nullptr;
    return focused && focused != window->contentItem() && !focused->isVisible();
}

bool ViewTools::runFocusRule(QQuickItem *root, bool hasTranslation, bool now)
{
    if (!root)
        return false;
    QQuickWindow *window = root->window();
    // A text field that is not on screen (its page is hidden) never keeps the keyboard: what
    // the user types would change it unseen. It counts as no focus at all.
    const bool hiddenFocus = focusIsHidden(window);
    if (!hiddenFocus && (hasTranslation || !selectedText(window).isEmpty() || textInputFocused(window)))
        return false;
    QList<QPointer<QQuickItem>> marked;
    collectMarked(root, marked);
    // With a translation on screen, or no marked field to move to, `root` takes the keyboard from
    // the hidden item. Otherwise a marked field takes it over below.
    if (hiddenFocus && (hasTranslation || marked.isEmpty())) {
        root->forceActiveFocus(Qt::OtherFocusReason);
        if (hasTranslation)
            return false;
    }
    if (marked.isEmpty())
        return false;
    // Captures the list by value, since the timer fires after this method has returned; the
    // QPointers skip items deleted meanwhile. Each call moves the focus, so of several marked
    // items the last one keeps it.
    const auto focus = [marked] {
        for (const QPointer<QQuickItem> &item : marked)
            if (item)
                item->forceActiveFocus(Qt::OtherFocusReason);
    };
    // `root` is the timer's context object: if it is deleted first, the call is dropped.
    if (now)
        focus();
    else
        QTimer::singleShot(0, root, focus);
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

QRect ViewTools::fitOnScreen(const QRect &window, const QRect &available)
{
    if (available.isEmpty() || window.isEmpty())
        return window;
    QRect fitted = window;
    fitted.setHeight(std::min(window.height(), available.height()));
    // bottom() is the last row inside, hence the + 1. With rows 0 to 1079 available, a window at
    // 900 that is 300 tall would end at 1199, so it moves to 1079 - 300 + 1 = 780.
    if (fitted.bottom() > available.bottom())
        fitted.moveTop(std::max(available.top(), available.bottom() - fitted.height() + 1));
    return fitted;
}

namespace {

QScreen *screenOf(const QWindow *window)
{
    if (!window)
        return nullptr;
    // The window's centre picks the screen when it straddles two; a centre that lies on no screen
    // falls back to the screen Qt assigned.
    QScreen *screen = QGuiApplication::screenAt(QRect(windowPlace(window), window->size()).center());
    return screen ? screen : window->screen();
}

} // namespace

int ViewTools::availableHeight(QQuickWindow *window)
{
    QScreen *screen = screenOf(window);
    return screen ? screen->availableGeometry().height() : 0;
}

void ViewTools::keepOnScreen(QQuickWindow *window, int height)
{
    QScreen *screen = screenOf(window);
    if (!screen || height <= 0)
        return;
    // Judges the height the window is about to have, with its present width. Only the position is
    // applied: a height capped by fitOnScreen() does not resize the window.
    const QRect now(windowPlace(window), QSize(window->width(), height));
    const QRect fitted = fitOnScreen(now, screen->availableGeometry());
    if (fitted.topLeft() != now.topLeft())
        placeWindow(window, fitted.topLeft());
}

void ViewTools::claimEscape(QQuickWindow *window, bool claimed)
{
    if (window)
        window->setProperty(kEscapeClaimedProperty, claimed);
}

bool ViewTools::replaceText(QQuickItem *edit, const QString &text)
{
    // Only an item with a `textDocument` property gets past this, so a single-line TextInput
    // returns false.
    auto *handle = edit ? edit->property("textDocument").value<QQuickTextDocument *>() : nullptr;
    QTextDocument *document = handle ? handle->textDocument() : nullptr;
    if (!document)
        return false;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
    edit->setProperty("cursorPosition", cursor.position());
    return true;
}

void ViewTools::drawSoon(QQuickWindow *window)
{
    if (!window || !window->isExposed())
        return;
    // The window's own update request still arrives later; it finds nothing left to draw.
    QCoreApplication::postEvent(window, new QEvent(QEvent::UpdateRequest));
}

} // namespace wl
