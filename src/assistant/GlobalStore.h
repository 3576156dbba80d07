#pragma once

#include "core/Result.h"

#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QTimer>

#include <QVariantMap>
#include <chrono>

#include <QCoro/QCoroTask>

namespace wl {

class HostChannel;
class SettingStore;

// Names of the events on the bus.
namespace events {
inline const QString show = QStringLiteral("global_show");
inline const QString hide = QStringLiteral("global_hide");
inline const QString pickShow = QStringLiteral("global_pick_show");
inline const QString pickHide = QStringLiteral("global_pick_hide");
inline const QString refresh = QStringLiteral("global_refresh");
inline const QString input = QStringLiteral("global_input");
inline const QString query = QStringLiteral("global_query");
// Sent by the host from the tray menu.
inline const QString toggleWindow = QStringLiteral("toggle_window");
inline const QString openSetting = QStringLiteral("open_setting");
} // namespace events

// The `global` store: the launcher's shared UI state (refresh flag, page, copied-text marker,
// notice, error line) and the operations that wrap the host's window commands. Field and
// signal naming follow the store conventions in SettingStore.h.
//
// On construction it installs this front end's bus handlers: "global_refresh" flips
// `refresh`; in the launcher window's front end (label "main") "toggle_window" and
// "open_setting" show or hide the launcher. The pick window's front end ignores those two, so
// the launcher never gets contradicting show/hide events from both windows.
// Thread: the front end's (UI) thread.
class GlobalStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool refresh READ refresh WRITE setRefresh NOTIFY refreshUpdated)
    Q_PROPERTY(QString nav READ nav WRITE setNav NOTIFY navUpdated)
    Q_PROPERTY(QString copyable READ copyable WRITE setCopyable NOTIFY copyableUpdated)
    // {show: bool, text: string}; the hide timer is internal.
    Q_PROPERTY(QVariantMap notification READ notification NOTIFY notificationUpdated)
    Q_PROPERTY(QString error READ error WRITE setError NOTIFY errorUpdated)
    Q_PROPERTY(bool sketchStyle READ sketchStyle NOTIFY sketchStyleUpdated)

public:
    static constexpr int noticeMs = 1000;

    // `host` and `settings` must outlive the store.
    GlobalStore(HostChannel &host, SettingStore &settings, QObject *parent = nullptr);

    bool refresh() const { return m_refresh; }
    QString nav() const { return m_nav; }
    QString copyable() const { return m_copyable; } // null: nothing copied yet
    QVariantMap notification() const;
    bool notificationShown() const { return m_noticeShown; }
    QString notificationText() const { return m_noticeText; }
    bool noticeTimerActive() const { return m_noticeTimer.isActive(); }
    // How long a notice stays after the latest notify (noticeMs unless changed), and what is
    // left of it now (-1 while no notice waits to be hidden).
    void setNoticeInterval(std::chrono::milliseconds interval) { m_noticeTimer.setInterval(interval); }
    std::chrono::milliseconds noticeRemaining() const { return m_noticeTimer.remainingTimeAsDuration(); }
    QString error() const { return m_error; }
    bool sketchStyle() const;

    void setRefresh(bool v);
    void setNav(const QString &v);
    void setCopyable(const QString &v);
    void setError(const QString &v);

    // Shows `text` (when `show`) and hides the notice 1000 ms (the notice interval) after the
    // latest call.
    Q_INVOKABLE void notify(bool show, const QString &text);
    // Emits "global_hide", then "global_pick_hide".
    Q_INVOKABLE void hide();

    // Clipboard, then (with `hideAfter`) hide(), then the notice "已复制", then, unless
    // `selectless`, `copyable` := text. A failed clipboard write ends it with no notice.
    QCoro::Task<Result<void>> copy(QString text, bool selectless, bool hideAfter);
    // Host command app_exit: the process ends; never comes back when the host is real.
    QCoro::Task<Result<void>> exit();
    // show_spotlight_main, then "global_refresh".
    QCoro::Task<Result<void>> showWindow();
    QCoro::Task<Result<void>> hideWindow();
    // set_pick_pos, show_spotlight_pick, set_pick_pos, then "global_refresh".
    QCoro::Task<Result<void>> showPickWindow();
    QCoro::Task<Result<void>> focusPickWindow();
    QCoro::Task<Result<void>> blurPickWindow();
    QCoro::Task<Result<void>> hidePickWindow();

Q_SIGNALS:
    void refreshUpdated();
    void navUpdated();
    void copyableUpdated();
    void notificationUpdated();
    void errorUpdated();
    void sketchStyleUpdated();

private:
    void onEvent(const QString &name, const QJsonValue &payload);
    QCoro::Task<Result<void>> command(QString name);

    HostChannel &m_host;
    SettingStore &m_settings;
    bool m_refresh = false;
    QString m_nav = QStringLiteral("translation");
    QString m_copyable;
    bool m_noticeShown = false;
    QString m_noticeText = QStringLiteral("");
    QTimer m_noticeTimer;
    QString m_error = QStringLiteral("");
};

} // namespace wl
