#include "app/WaylandSession.h"

#include "assistant/SettingStore.h"
#include "bridge/KeyValueStore.h"
#include "platform/DesktopSession.h"
#include "platform/wayland/WaylandPanelBackend.h"

#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

namespace wl {

namespace {
const QString storePath = QStringLiteral(".settings");
} // namespace

bool WaylandSession::detected()
{
    return isWaylandSession();
}

void WaylandSession::choosePlatform()
{
    if (!detected() || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    const QString platform = chooseQtPlatform(true, QString(), xServerReachable());
    if (platform == QLatin1String("wayland"))
        std::fprintf(stderr, "Wayland session without an X server (no Xwayland): running natively on Wayland\n");
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform.toLatin1());
}

QString WaylandSession::noticeTitle()
{
    // Latin-1 only: some tools still read the plain WM_NAME property.
    return QStringLiteral("Wordlark: Wayland");
}

QString WaylandSession::noticeShownKey()
{
    return QStringLiteral("setting.notice.wayland_shown");
}

QWidget *WaylandSession::showNoticeOnce(KeyValueStore &settings, bool wayland)
{
    if (!wayland)
        return nullptr;
    const Result<QJsonValue> shown = settings.get(storePath, noticeShownKey());
    if (!shown || shown->toBool())
        return nullptr;
    // Recorded first: if the record cannot be written the notice is still shown this once,
    // and the failure is the one line the host logs for a failed save.
    if (Result<void> set = settings.set(storePath, noticeShownKey(), true); set) {
        if (Result<void> saved = settings.save(storePath); !saved)
            qWarning("failed to save store \"%s\" with error %s", qPrintable(storePath), qPrintable(saved.error()));
    }

    // The keys in force: what the settings file holds, else the defaults.
    const auto keys = [&settings](const QString &key, const QString &fallback) {
        const Result<QJsonValue> stored = settings.get(storePath, key);
        QString text = stored && !stored->toString().isEmpty() ? stored->toString() : fallback;
        return text.replace(QLatin1String("CommandOrControl"), QLatin1String("Ctrl"))
            .replace(QLatin1String("Control"), QLatin1String("Ctrl"))
            .toHtmlEscaped();
    };
    // Without X no key is grabbed at all, and where the compositor offers no way to place
    // windows, it chooses where the panels appear.
    const bool native = nativeWaylandRun();
    QString text = native ? QStringLiteral("当前是 Wayland 会话，Wordlark 不经 Xwayland 运行：无法注册全局快捷键。")
                          : QStringLiteral("当前是 Wayland 会话：全局快捷键只在 X11 窗口中有效。");
    if (native && waylandPlacement() == WaylandPlacement::Compositor)
        text += QStringLiteral("此桌面不允许程序摆放自己的窗口：取词窗口出现在桌面安排的位置，而不是所读文字旁边。");
    auto *box = new QMessageBox(QMessageBox::Information, noticeTitle(), text, QMessageBox::Ok);
    box->setObjectName(QStringLiteral("waylandNotice"));
    box->button(QMessageBox::Ok)->setText(QStringLiteral("知道了"));
    box->setInformativeText(
        QStringLiteral("<p>请在桌面的键盘设置中添加自定义快捷键，分别运行以下命令：</p>"
                       "<table cellspacing=\"4\">"
                       "<tr><td>%1</td><td><code>wordlark-cli toggle</code></td></tr>"
                       "<tr><td>%2</td><td><code>wordlark-cli pick-translate</code></td></tr>"
                       "<tr><td>%3</td><td><code>wordlark-cli pick-polish</code></td></tr>"
                       "</table>"
                       "<p>GNOME：设置 → 键盘 → 查看及自定义快捷键 → 自定义快捷键<br>"
                       "KDE：系统设置 → 快捷键 → 添加新的 → 命令或脚本<br>"
                       "详细步骤见 README。</p>")
            .arg(keys(SettingStore::translateShortcutKey, SettingStore::defaultTranslateShortcut),
                 keys(SettingStore::pickTranslateShortcutKey, SettingStore::defaultPickTranslateShortcut),
                 keys(SettingStore::pickPolishShortcutKey, SettingStore::defaultPickPolishShortcut)));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->setAccessibleName(QStringLiteral("Wayland 会话提示"));
    box->show();
    return box;
}

} // namespace wl
