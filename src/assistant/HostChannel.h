#pragma once

#include "core/Result.h"
#include "core/ServiceError.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QSizeF>
#include <QString>

#include <QCoro/QCoroTask>

namespace wl {

class ShortcutFacility;

// A front end's only way to the host: named host commands, the settings store, launch at
// login, the event bus and its own window. The app wires it to the real host and window;
// tests use a scripted fake.
// Thread: everything is called and resolves on the front end's (UI) thread. Events arrive
// through eventReceived(), always queued — never inside emitEvent().
class HostChannel : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~HostChannel() override = default;

    // Label of the window this front end runs in ("main" or "pick").
    virtual QString windowLabel() const = 0;

    // Host command by name; resolves with its JSON answer or fails with its rejection text.
    virtual QCoro::Task<Result<QJsonValue>> invoke(QString command, QJsonObject args) = 0;

    // The host command `request` (arguments url, method, body, headers, proxy) answering with
    // the response body, its failure kept typed: transport, timeout, HTTP status with its code.
    // The command's rejection text reads "request: " + error.detail. This default runs the
    // command through invoke() and, knowing only its text, calls every failure Transport.
    virtual QCoro::Task<ServiceResult<QString>> request(QJsonObject args);

    // Settings store (path names the store file, e.g. ".settings").
    virtual QCoro::Task<Result<QJsonValue>> storeGet(QString path, QString key) = 0; // null when absent
    virtual QCoro::Task<Result<void>> storeSet(QString path, QString key, QJsonValue value) = 0;
    virtual QCoro::Task<Result<void>> storeSave(QString path) = 0;

    // Launch at login.
    virtual QCoro::Task<Result<void>> autostartEnable() = 0;
    virtual QCoro::Task<Result<void>> autostartDisable() = 0;
    virtual QCoro::Task<Result<bool>> autostartIsEnabled() = 0;

    // Event bus: delivered to every front end, this one included, asynchronously.
    virtual void emitEvent(QString name, QJsonValue payload = QJsonValue(QJsonValue::Undefined)) = 0;

    // The window shell's window control for this front end's own window (logical points).
    virtual bool windowVisible() const = 0;
    // Visibility of any window of the application by label ("main", "pick"); false for an
    // unknown label or when the host has no windows.
    virtual bool isWindowVisible(const QString &label) const = 0;
    virtual void setWindowSize(QSizeF size) = 0;
    virtual QSizeF windowSize() const = 0;

    // System clipboard (text), written by the front end itself.
    virtual Result<void> writeClipboard(QString text) = 0;

    // The window shell's global-shortcut facility; null where the host has none (no windows,
    // tests that do not need it). Owned by the host.
    virtual ShortcutFacility *globalShortcuts() const { return nullptr; }

    // The front end's console log ("[API] REQUEST ...", "[REMOTE] ...").
    virtual void log(QString line) = 0;

    // The vocabulary notebook's file (VocabNotebook::defaultPath() unless the host keeps it
    // elsewhere). Both windows of one process name the same file.
    virtual QString vocabularyPath() const;

Q_SIGNALS:
    // An event from the bus. `payload` is Undefined when the emitter gave none.
    void eventReceived(const QString &name, const QJsonValue &payload);
};

} // namespace wl
