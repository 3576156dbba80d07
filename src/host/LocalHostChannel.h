#pragma once

#include "assistant/HostChannel.h"

#include <QPointer>
#include <QWindow>

#include <functional>

namespace wl {

class Host;

// A window's channel to the host in the same process: host commands through the command
// registry, the settings store and launch at login as tasks on the worker pool, events on the
// host's bus. Without a window (wordlark-cli) the window operations do nothing and report the
// window hidden.
// Thread: UI thread; answers and events arrive there. `host` must outlive the channel.
class LocalHostChannel : public HostChannel
{
    Q_OBJECT
public:
    using WindowLookup = std::function<QWindow *(const QString &label)>;

    // `windows` finds any window of the application by label (for isWindowVisible); empty
    // when the host has no windows.
    LocalHostChannel(Host &host, QString label, WindowLookup windows = {}, QObject *parent = nullptr);

    QString windowLabel() const override { return m_label; }
    QCoro::Task<Result<QJsonValue>> invoke(QString command, QJsonObject args) override;
    QCoro::Task<ServiceResult<QString>> request(QJsonObject args) override;
    QCoro::Task<Result<QJsonValue>> storeGet(QString path, QString key) override;
    QCoro::Task<Result<void>> storeSet(QString path, QString key, QJsonValue value) override;
    QCoro::Task<Result<void>> storeSave(QString path) override;
    QCoro::Task<Result<void>> autostartEnable() override;
    QCoro::Task<Result<void>> autostartDisable() override;
    QCoro::Task<Result<bool>> autostartIsEnabled() override;
    void emitEvent(QString name, QJsonValue payload = QJsonValue(QJsonValue::Undefined)) override;
    bool windowVisible() const override { return isWindowVisible(m_label); }
    bool isWindowVisible(const QString &label) const override;
    void setWindowSize(QSizeF size) override;
    QSizeF windowSize() const override;
    Result<void> writeClipboard(QString text) override;
    void log(QString line) override;
    ShortcutFacility *globalShortcuts() const override;

private:
    QWindow *ownWindow() const;

    Host &m_host;
    QString m_label;
    WindowLookup m_windows;
};

} // namespace wl
