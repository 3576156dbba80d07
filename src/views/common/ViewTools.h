#pragma once

#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace wl {

// A window's dynamic property: true while one of its views takes Esc for itself (an expanded
// list collapses first), so that the window-level Esc does not also hide the window.
inline constexpr char kEscapeClaimedProperty[] = "wordlarkEscapeClaimed";

// Window-wide questions and steps the views share, answered from the item tree.
// Text inputs are TextInput and TextEdit items (Controls' TextField and TextArea are both).
// Thread: UI thread.
class ViewTools : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Whether windows can have see-through parts (a compositing manager runs); read once.
    Q_PROPERTY(bool translucentWindows READ translucentWindows CONSTANT)
public:
    explicit ViewTools(QObject *parent = nullptr);

    bool translucentWindows() const { return m_translucent; }

    // Cuts `window` to the rounded rectangle `rect` (window coordinates) with corner `radius`,
    // for window systems that cannot show transparent pixels; an empty rect removes the cut.
    Q_INVOKABLE static void setWindowShape(QQuickWindow *window, const QRectF &rect, qreal radius);

    // The text selected in the window: the selection of the text item that has the active
    // focus ("" when none has).
    Q_INVOKABLE static QString selectedText(QQuickWindow *window);
    // Whether one of this application's windows has the keyboard (the application is active).
    Q_INVOKABLE static bool applicationActive();
    // Whether a text input of the window has the active focus.
    Q_INVOKABLE static bool textInputFocused(QQuickWindow *window);

    // The launcher's focus rule, run after layout by the caller: with a translation on
    // screen nothing happens; with a selected text or a focused text input nothing happens;
    // otherwise every visible text input under `root` marked "first-focus" (its objectName, or
    // a `firstFocus: true` property) gets the focus on a 0 ms timer (at once with `now`, for a
    // caller that has laid out already). Returns whether focus was scheduled.
    // An item that is not on screen (its page is hidden) never keeps the keyboard: keys would
    // change it unseen. For the focus rule such a focus counts as none, and it is taken away
    // also while a translation is on screen (then it goes to `root`).
    Q_INVOKABLE static bool runFocusRule(QQuickItem *root, bool hasTranslation, bool now = false);
    // Whether the item with the keyboard focus in `window` is hidden.
    static bool focusIsHidden(QQuickWindow *window);

    // `window` (screen coordinates) fitted into `available` (a screen's available area): at
    // most as tall, and moved up as far as its bottom would pass the area's, never above the
    // area's top. Other sides are left as they are.
    static QRect fitOnScreen(const QRect &window, const QRect &available);
    // The available height of the screen `window` stands on (0 when unknown).
    Q_INVOKABLE static int availableHeight(QQuickWindow *window);
    // Moves `window`, about to be `height` tall, up as far as needed to stay on its screen
    // (fitOnScreen); does nothing when it fits.
    Q_INVOKABLE static void keepOnScreen(QQuickWindow *window, int height);

    // Whether a view of `window` takes the next Esc for itself (kEscapeClaimedProperty).
    Q_INVOKABLE static void claimEscape(QQuickWindow *window, bool claimed);

    // Replaces the whole text of the text edit `edit` (a TextEdit) with `text` as one edit,
    // which one undo takes back; the caret ends after the new text. False (nothing changed)
    // when `edit` is not a text edit.
    Q_INVOKABLE static bool replaceText(QQuickItem *edit, const QString &text);

    // Lays out every item under `root` now (positioners and layouts otherwise wait for the
    // next frame, which a hidden window never draws), so sizes read after it are final.
    Q_INVOKABLE static void layoutNow(QQuickItem *root);

    // Draws `window`'s next frame as soon as the event loop is free, instead of after the
    // short delay the window system otherwise waits to gather more changes into one frame.
    // For a change the user waits for (a lookup's answer); a window that is not on screen
    // is left alone.
    Q_INVOKABLE static void drawSoon(QQuickWindow *window);

private:
    bool m_translucent = false;
};

} // namespace wl
