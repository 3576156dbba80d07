#pragma once

#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace wl {

class FrontEnd;

// The QML-facing operations of one window's front end: the stores' awaiting operations
// started from QML (they run to their end on their own; QML reads the outcome from the
// stores' fields), the launcher's page and tone rules, and the bus.
// Thread: UI thread. `frontEnd` is set once (later sets are ignored) and must outlive this.
class FrontEndController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *frontEnd READ frontEnd WRITE setFrontEnd NOTIFY frontEndChanged)

public:
    explicit FrontEndController(QObject *parent = nullptr);

    QObject *frontEnd() const;
    void setFrontEnd(QObject *frontEnd);

    // Asks the host to turn this window into its panel (init_spotlight_main or
    // init_spotlight_pick by the window's label) on the next turn of the event loop; not
    // awaited.
    Q_INVOKABLE void initPanel();

    // An event on the bus (delivered later, to both windows). An undefined payload sends none.
    Q_INVOKABLE void emitEvent(const QString &name, const QJsonValue &payload = QJsonValue(QJsonValue::Undefined));

    // `global` store operations.
    Q_INVOKABLE void copy(const QString &text, bool selectless, bool hideAfter);
    Q_INVOKABLE void showWindow();
    Q_INVOKABLE void hideWindow();
    Q_INVOKABLE void showPickWindow();
    Q_INVOKABLE void hidePickWindow();
    Q_INVOKABLE void focusPickWindow();
    Q_INVOKABLE void blurPickWindow();
    Q_INVOKABLE void exit();

    // Page selection of the navigation bar: `nav` := page; for "translation" and "polish" the
    // translate store's model := page and "global_query" (for "polish" only when the result is
    // not a single word); "global_refresh" last. An unknown page changes nothing.
    Q_INVOKABLE void selectPage(const QString &page);
    // Stores the tone (setting.switchToneStyle), then emits "global_query"; after a failed
    // store nothing is queried.
    Q_INVOKABLE void switchToneStyle(const QString &tone);
    // A double click in the launcher hands the selection to the pick window: trimmed text
    // empty → "global_pick_hide"; else "global_pick_show" {action: "copy", text, noFocus: true}.
    Q_INVOKABLE void handOverSelection(const QString &selectedText);

    // Saves the word the launcher's answer is for in the vocabulary notebook (with its
    // phonetic and meaning); false, doing nothing, when the answer is no word entry.
    Q_INVOKABLE bool saveWord();

    // Opens the bundled About page (about.html beside the dictionary) with the default
    // handler, at `anchor` when given. False when it is not installed or cannot be opened.
    Q_INVOKABLE bool openAbout(const QString &anchor = QString());
    // Where the About page is installed; empty when it is not.
    Q_INVOKABLE static QString aboutPagePath();

Q_SIGNALS:
    void frontEndChanged();
    // Every event of the bus as this window's front end receives it (queued, after the
    // sender's turn). `payload` is undefined when the sender gave none.
    void busEvent(const QString &name, const QJsonValue &payload);

private:
    QPointer<FrontEnd> m_frontEnd;
};

} // namespace wl
