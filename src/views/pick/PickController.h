#pragma once

#include "views/pick/ResultRunModel.h"

#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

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
    Q_PROPERTY(bool pinned MEMBER m_pinned NOTIFY pinnedUpdated)
    Q_PROPERTY(bool empty READ empty NOTIFY emptyUpdated)
    Q_PROPERTY(bool mini READ mini NOTIFY miniUpdated)
    Q_PROPERTY(QString error READ error NOTIFY errorUpdated)
    // The text looked up is the first 5,000 characters (what the service takes) of a longer
    // selection or text: the view says so.
    Q_PROPERTY(bool cut READ cut NOTIFY cutUpdated)
    // What the body shows (NotTyped: Enter's result could not be typed, see pasteProblem).
    Q_PROPERTY(wl::PickController::Body body READ body NOTIFY bodyUpdated)
    // The result area's content as runs of text (roles text, added); a "\n" inside a run
    // starts a new paragraph. Removed runs of a polish are not in it. The marks of a polish
    // are worked out on a background thread: until they are in, the text comes as one plain
    // run (the rows are replaced when they come).
    Q_PROPERTY(wl::ResultRunModel *resultRuns READ resultRuns CONSTANT)
    // The text shown comes from the screen ("截图取词"): the view shows it, editable.
    Q_PROPERTY(bool fromScreen READ fromScreen NOTIFY fromScreenUpdated)
    // The copy and paste icons are offered.
    Q_PROPERTY(bool actionsShown READ actionsShown NOTIFY bodyUpdated)
    // Why the last result was not typed: "no_way" (nothing on this desktop reaches the
    // window), "failed" (typing failed: pasteProblemReason says why), "" when it was typed.
    // The text then waits on the clipboard, unless pasteProblemCopied is false (pasteCopyError
    // says why).
    Q_PROPERTY(QString pasteProblem READ pasteProblemText NOTIFY pasteProblemUpdated)
    Q_PROPERTY(QString pasteProblemReason READ pasteProblemReason NOTIFY pasteProblemUpdated)
    Q_PROPERTY(bool pasteProblemCopied READ pasteProblemCopied NOTIFY pasteProblemUpdated)
    Q_PROPERTY(QString pasteCopyError READ pasteCopyError NOTIFY pasteProblemUpdated)

public:
    enum class Body { Explanations, Result, Loading, Failure, Empty, Permission, NotTyped };
    Q_ENUM(Body)

    // Delay between the end of a lookup and taking the keyboard, so the window is shown first.
    static constexpr int focusDelayMs = 100;
    // Length of the fade-out, after which the window is really hidden.
    static constexpr int fadeMs = 250;
    // How long the notice that a result was not typed stays, when the user does not take it.
    static constexpr int noticeMs = 8000;
    // The start of the paste command's rejection when no way of typing reaches the window.
    static constexpr const char *noTypingWayKind = "no_typing_way";

    explicit PickController(QObject *parent = nullptr);

    QObject *frontEnd() const;
    void setFrontEnd(QObject *frontEnd);

    bool isShow() const { return m_isShow; }
    QString source() const { return m_source.value(); }
    bool trusted() const { return m_trusted; }
    bool pinned() const { return m_pinned; }
    bool empty() const { return m_empty; }
    bool mini() const { return m_mini; }
    QString error() const { return m_error.value(); }
    bool cut() const { return m_cut; }
    Body body() const;
    ResultRunModel *resultRuns() { return &m_resultRuns; }
    bool actionsShown() const;
    bool fromScreen() const { return m_fromScreen; }

    // A click on a mode button: "translation" or "polish".
    Q_INVOKABLE void switchMode(const QString &mode);
    // Double click on the mark.
    Q_INVOKABLE void togglePinned();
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
    void pasteProblemUpdated();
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
    // `text` could not be typed (`why`, the paste command's rejection): puts it on the
    // clipboard and shows the pop-up again, saying so.
    void notTyped(const QString &text, const QString &why);
    QCoro::Task<void> showWindowFlow();
    QCoro::Task<void> takeKeyboard();

    void setIsShow(bool v);
    void setSource(const QString &v) { m_source = v; }
    void setError(const QString &v) { m_error = v; }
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
    // The runs the result area shows now (starts the marks of a polish when due).
    QList<ResultRun> currentRuns();
    void startDiff(const DiffKey &key);
    void diffDone(const DiffKey &key, QList<ResultRun> runs);
    DiffKey m_diffFor;
    bool m_diffStarted = false;
    QList<ResultRun> m_diffRuns; // for m_diffFor, once ready
    bool m_diffReady = false;
    // After a lookup of `captured`: the word on show (counted in the history) or none.
    void noteAnswer(const QString &captured, bool answered);

    QPointer<FrontEnd> m_frontEnd;
    ResultRunModel m_resultRuns;
    bool m_isShow = false;
    bool m_pinned = false;
    // Assigning one of these signals its change.
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(PickController, QString, m_source, QStringLiteral(""),
                                         &PickController::sourceUpdated)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(PickController, QString, m_error, QStringLiteral(""),
                                         &PickController::errorUpdated)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(PickController, bool, m_trusted, true, &PickController::trustedUpdated)
    Q_OBJECT_BINDABLE_PROPERTY(PickController, bool, m_empty, &PickController::emptyUpdated)
    Q_OBJECT_BINDABLE_PROPERTY(PickController, bool, m_mini, &PickController::miniUpdated)
    Q_OBJECT_BINDABLE_PROPERTY(PickController, bool, m_cut, &PickController::cutUpdated)
    Q_OBJECT_BINDABLE_PROPERTY(PickController, bool, m_fromScreen, &PickController::fromScreenUpdated)
    bool m_focusedThisShow = false;
    bool m_pasteWaiting = false; // Enter came while the answer streamed in
    bool m_hasFocus = false;     // the window has the keyboard
    bool m_takingFocus = false;
    quint64 m_flows = 0; // show flows and mode switches started; the newest clears `loading`
    // Looks a mended source up again when the user pauses.
    QTimer m_editTimer;
    QString m_captured; // the text of the word on show, as captured; "" when no word is on show
    QString m_word;
    QString m_app; // the application the word on show was captured from, "" when unknown
    // Hides the window once the fade-out is over (unless shown again meanwhile).
    QTimer m_hideTimer;
    struct PasteProblem {
        bool noWay = false;
        bool copied = false;
        QString reason;
        QString copyError;
    };
    std::optional<PasteProblem> m_pasteProblem;
    QTimer m_noticeTimer;
    QString pasteProblemText() const;
    QString pasteProblemReason() const;
    bool pasteProblemCopied() const;
    QString pasteCopyError() const;
    void clearPasteProblem();
};

} // namespace wl
