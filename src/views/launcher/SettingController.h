#pragma once

#include "core/Result.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace wl {

class FrontEnd;

// The settings page's operations. `init` loads the settings and registers the global
// shortcuts (only a front end with shortcut operations registers them; the others just load).
// Every operation runs to its end on its own; the page reads the outcome from
// `setting`'s fields. A failing step ends the operation and sets `error` to its kind:
// "shortcut" (a global shortcut could not be switched or registered), "store" (the settings
// file or launch at login failed); a later success clears it.
// Thread: UI thread. `frontEnd` is set once and must outlive this.
class SettingController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *frontEnd READ frontEnd WRITE setFrontEnd NOTIFY frontEndChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    explicit SettingController(QObject *parent = nullptr);

    QObject *frontEnd() const;
    void setFrontEnd(QObject *frontEnd);
    // True once `init` has finished (successfully or not).
    bool ready() const { return m_ready; }
    QString error() const { return m_error; }

    Q_INVOKABLE void init();
    Q_INVOKABLE void switchTranslateShortcut();
    Q_INVOKABLE void switchPickTranslateShortcut();
    Q_INVOKABLE void switchPickPolishShortcut();
    Q_INVOKABLE void switchPickOcrShortcut();
    Q_INVOKABLE void switchAutoLaunch(bool value);
    Q_INVOKABLE void switchDefaultUseAI(bool value);
    Q_INVOKABLE void switchSketchStyle(bool value);
    Q_INVOKABLE void switchProxyEnabled(bool value);
    Q_INVOKABLE void saveProxyURL(const QString &text);

Q_SIGNALS:
    void frontEndChanged();
    void readyChanged();
    void errorChanged();

private:
    enum class Step { Store, Shortcut };
    void track(QCoro::Task<Result<void>> task, Step kind, bool marksReady = false);
    void setError(const QString &error);

    QPointer<FrontEnd> m_frontEnd;
    bool m_ready = false;
    QString m_error;
};

} // namespace wl
