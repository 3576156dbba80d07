/*
 * Hands a fixed menu to the tray backend and turns the chosen item's id into a window event or the
 * exit callback. The ids in items() and in choose() must stay equal, since a mismatch is silently
 * ignored.
 */
#include "app/TrayMenu.h"

namespace wl {

namespace {
// The quit key as the platform writes it (the menus' Ctrl+Q is Command+Q on macOS).
#if defined(Q_OS_MACOS)
const QString kQuitKeys = QStringLiteral("\u2318 Q");
#else
// Display text only: it is appended to the exit item's label and binds no key.
const QString kQuitKeys = QStringLiteral("Ctrl+Q");
#endif
} // namespace

QList<TrayMenuItem> TrayMenu::items()
{
    return {
        {QStringLiteral("toggle"), QStringLiteral("切换显示")},
        {QStringLiteral("setting"), QStringLiteral("应用设置...")},
        {QString(), QString(), true},
        {QStringLiteral("exit"), QStringLiteral("退出应用    ") + kQuitKeys},
    };
}

TrayMenu::TrayMenu(TrayBackend &backend, Emit emitEvent, std::function<void()> exitNow, QObject *parent)
    : QObject(parent)
    , m_backend(backend)
    , m_emit(std::move(emitEvent))
    , m_exitNow(std::move(exitNow))
{
    // Connected on construction, so choices are handled before install() shows the item.
    connect(&m_backend, &TrayBackend::itemChosen, this, &TrayMenu::choose);
}

void TrayMenu::install(const QString &iconPath)
{
    m_backend.install(iconPath, items());
}

void TrayMenu::choose(const QString &id)
{
    if (id == QLatin1String("toggle"))
        m_emit(QStringLiteral("toggle_window"), QStringLiteral(""));
    else if (id == QLatin1String("setting"))
        m_emit(QStringLiteral("open_setting"), QStringLiteral(""));
    else if (id == QLatin1String("exit"))
        m_exitNow();
}

} // namespace wl
