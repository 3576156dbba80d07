#pragma once

#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace wl {

class FrontEnd;

// The pick window's root view logic (`PickApp`): the show flow on "global_pick_show", the mode
// switch, pinning, the copy and paste steps, and what the body shows. QML lays it out and
// forwards keys, clicks and the window's focus loss; every rule lives here.
//
// The flows await the host and the lookup; a newer flow may start while an older one still
// waits: the pick store gives the older lookup up, and the older flow then ends without a
// trace (no error, `loading`, focus or size of its own), the newer one owning the window; and
// only the newest flow clears `loading`, so an older one ending does not show the failure line
// while a newer lookup still runs.
// Thread: UI thread. The front end is set once and must outlive the controller.
class PickController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *frontEnd READ frontEnd WRITE setFrontEnd NOTIFY frontEndChanged)
    Q_PROPERTY(bool isShow READ isShow NOTIFY isShowUpdated)
    Q_PROPERTY(QString source READ source NOTIFY sourceUpdated)
    Q_PROPERTY(bool trusted READ trusted NOTIFY trustedUpdated)
    Q_PROPERTY(bool pinned READ pinned WRITE setPinned NOTIFY pinnedUpdated)
    Q_PROPERTY(bool empty READ empty NOTIFY emptyUpdated)
    Q_PROPERTY(bool mini READ mini NOTIFY miniUpdated)
    Q_PROPERTY(QString error READ error NOTIFY errorUpdated)
    // The text looked up is the first 5,000 characters (what the service takes) of a longer
    // selection or text: the view says so.
    Q_PROPERTY(bool cut READ cut NOTIFY cutUpdated)
    // What the body shows: "explanations", "result", "loading", "failure", "empty" or
    // "permission".
    Q_PROPERTY(QString body READ body NOTIFY bodyUpdated)
    // The result area's content as runs of text: [{text: string, added: bool}]; a "\n" inside
    // a run starts a new paragraph. Removed runs of a polish are not in it. The marks of a
    // polish are worked out on a background thread: until they are in, the text comes as one
    // plain run (bodyUpdated fires again when they come).
    Q_PROPERTY(QVariantList resultRuns READ resultRuns NOTIFY bodyUpdated)
    // The text shown comes from the screen ("截图取词"): the view shows it, editable.
    Q_PROPERTY(bool fromScreen READ fromScreen NOTIFY fromScreenUpdated)
    // The copy and paste icons are offered.
    Q_PROPERTY(bool actionsShown READ actionsShown NOTIFY bodyUpdated)

public:
    // Delay between the end of a lookup and taking the keyboard, so the window is shown first.
    static constexpr int focusDelayMs = 100;
    // Length of the fade-out, after which the window is really hidden.
    static constexpr int fadeMs = 250;

    explicit PickController(QObject *parent = nullptr);

    QObject *frontEnd() const;
    void setFrontEnd(QObject *frontEnd);

    bool isShow() const { return m_isShow; }
    QString source() const { return m_source; }
    bool trusted() const { return m_trusted; }
    bool pinned() const { return m_pinned; }
    bool empty() const { return m_empty; }
    bool mini() const { return m_mini; }
    QString error() const { return m_error; }
    bool cut() const { return m_cut; }
    QString body() const;
    QVariantList resultRuns() const;
    bool actionsShown() const;
    bool fromScreen() const { return m_fromScreen; }

    void setPinned(bool v);

    // A click on a mode button: "translation" or "polish".
    Q_INVOKABLE void switchMode(const QString &mode);
    // Double click on the mark.
    Q_INVOKABLE void togglePinned() { setPinned(!m_pinned); }
    // Escape or the copy icon. `text` is the result area's text as it stands, or undefined/null
    // when no result area is on screen (then nothing happens).
    Q_INVOKABLE void copyResult(const QVariant &text);
    // Enter or the paste icon: hands the keyboard back, hides, then types `text` into the
    // application that had the focus; with no result area (undefined/null) it only hands the
    // keyboard back and hides. While the answer still streams in and `text` is what streamed
    // (not edited), it first waits for the whole answer and types that instead.
    Q_INVOKABLE void pasteResult(const QVariant &text);
    // The pick window got / lost the keyboard focus. Only a loss after a gain within the same
    // show counts: the window system may report the loss of an earlier show late.
    Q_INVOKABLE void focusGained();
    Q_INVOKABLE void focusLost();
    // "打开设置" of the permission notice.
    Q_INVOKABLE void openSettings();
    // A mouse button went down in the pop-up: a shown pop-up without the keyboard (pinned,
    // after a click elsewhere) takes it, so typing, Esc and Enter reach it.
    Q_INVOKABLE void pressedInside();
    // The user mended the text read from the screen: it becomes the source, looked up again
    // once the edits pause for editPauseMs (a blank text is not looked up).
    Q_INVOKABLE void editSource(const QString &text);

    static constexpr int editPauseMs = 500;

    // The star or Ctrl+S: saves the word on show in the vocabulary notebook, with the
    // captured text as its sentence when that was longer than the word, and the application
    // it was captured from. False, doing
    // nothing, when the answer is no word entry.
    Q_INVOKABLE bool saveWord();
    // The word a captured text stands for: the text without the punctuation around it.
    static QString wordOfCapture(const QString &captured);

Q_SIGNALS:
    void frontEndChanged();
    void isShowUpdated();
    void sourceUpdated();
    void trustedUpdated();
    void pinnedUpdated();
    void emptyUpdated();
    void miniUpdated();
    void errorUpdated();
    void cutUpdated();
    void fromScreenUpdated();
    void bodyUpdated();
    // The view measures its content after the next layout and calls `pick.resize` with it
    // (when the body is a notice it keeps the smallest size).
    void resizeRequested();
    // The window has the keyboard: the result area, if on screen, takes it with the caret at
    // the end of its text.
    void focusResultRequested();

private:
    void start();
    void onEvent(const QString &name, const QJsonValue &payload);
    QCoro::Task<void> showFlow(QJsonValue payload);
    QCoro::Task<void> modeFlow(QString mode);
    QCoro::Task<void> requeryFlow();
    QCoro::Task<void> focusStep();
    QCoro::Task<void> copyFlow(QString text);
    QCoro::Task<void> pasteFlow(QVariant text);
    QCoro::Task<void> showWindowFlow();
    QCoro::Task<void> takeKeyboard();

    void setIsShow(bool v);
    void setSource(const QString &v);
    void setTrusted(bool v);
    void setEmpty(bool v);
    void setMini(bool v);
    void setError(const QString &v);
    void setCut(bool v);
    // What of `text` is looked up: at most what the service takes, cut on a grapheme
    // boundary; sets `cut`.
    QString servicePart(const QString &text);

    // The polish marks: for which source, result and script they are (or are being) made.
    struct DiffKey {
        QString source;
        QString result;
        bool byCharacter = false;
        friend bool operator==(const DiffKey &, const DiffKey &) = default;
    };
    void startDiff(const DiffKey &key) const;
    void diffDone(const DiffKey &key, QVariantList runs);
    mutable DiffKey m_diffFor;
    mutable bool m_diffStarted = false;
    QVariantList m_diffRuns; // for m_diffFor, once ready
    bool m_diffReady = false;
    void setFromScreen(bool v);
    // After a lookup of `captured`: the word on show (counted in the history) or none.
    void noteAnswer(const QString &captured, bool answered);

    QPointer<FrontEnd> m_frontEnd;
    bool m_isShow = false;
    QString m_source = QStringLiteral("");
    bool m_trusted = true;
    bool m_pinned = false;
    bool m_empty = false;
    bool m_mini = false;
    bool m_cut = false;
    bool m_focusedThisShow = false;
    bool m_pasteWaiting = false; // Enter came while the answer streamed in
    bool m_hasFocus = false;     // the window has the keyboard
    bool m_takingFocus = false;
    quint64 m_flows = 0; // show flows and mode switches started; the newest clears `loading`
    bool m_fromScreen = false;
    // Looks a mended source up again when the user pauses.
    QTimer m_editTimer;
    QString m_error = QStringLiteral("");
    QString m_captured; // the text of the word on show, as captured; "" when no word is on show
    QString m_word;
    QString m_app; // the application the word on show was captured from, "" when unknown
    // Hides the window once the fade-out is over (unless shown again meanwhile).
    QTimer m_hideTimer;
};

} // namespace wl
