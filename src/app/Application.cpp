#include "app/Application.h"

#include "ai/AiConfig.h"
#include "app/AppConfig.h"
#include "app/AppMenu.h"
#include "app/TrayMenu.h"
#include "app/WindowShell.h"
#include "assistant/EngineLookupService.h"
#include "assistant/FrontEnd.h"
#include "assistant/GlobalStore.h"
#include "assistant/LookupClient.h"
#include "assistant/SettingShortcuts.h"
#include "bridge/KeyValueStore.h"
#include "engine/DictionaryDatabase.h"
#include "engine/DictionaryLocation.h"
#include "engine/LookupEngine.h"
#include "host/GlobalShortcuts.h"
#include "host/Host.h"
#include "host/LocalHostChannel.h"
#include "ocr/OcrEngine.h"
#include "panels/PanelCommands.h"
#include "panels/PanelStore.h"
#include "platform/PanelBackend.h"
#include "platform/PointerBackend.h"
#include "platform/ScreenGrabBackend.h"
#include "platform/ShortcutBackend.h"
#include "platform/TrayBackend.h"
#include "screentext/ScreenTextReader.h"

#include <QGuiApplication>
#include <QIcon>
#include <QJsonObject>
#include <QQuickWindow>

namespace wl {

Application::Application(QObject *parent)
    : QObject(parent)
{
}

Application::~Application() = default;

bool Application::start()
{
    const AppConfig &config = appConfig();
    QGuiApplication::setApplicationName(config.productName);
    QGuiApplication::setApplicationVersion(config.version);
    QGuiApplication::setOrganizationDomain(config.identifier);
    // Matches the installed desktop entry, so the desktop ties the windows to the menu entry.
    QGuiApplication::setDesktopFileName(config.identifier);
    QGuiApplication::setWindowIcon(QIcon(config.windowIcon));
    // Two small panels: the software scene graph draws them with a fraction of the memory a
    // GL context costs, and needs no GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // The panels look the same on every desktop: the views import the Basic style's own
    // module (QtQuick.Controls.Basic, checked when the build is configured), so no style is
    // chosen here, and Qt Quick Controls is loaded only when a view first needs a control.
    // The app lives in the tray: hiding the last window must not end it.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    // The built-in dictionary service, before any front end can look anything up. It opens
    // the dictionary on the first lookup, so this costs one worker thread.
    startLookupService();

    // 1. command dispatcher (with the host's services)
    m_host = std::make_unique<Host>(Host::Mode::Gui, appConfig().hostIdentity());
    // The AI provider of the settings file; its key arrives from the keyring shortly after.
    AiConfig::loadShared(m_host->settingsStore(), false);

    // At the normal end of the event loop every open settings store is saved once more.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_host->saveOpenStores(); });

    // 2. panel store (empty) and the panel commands that use it; the windows are looked up
    // by label when a command runs.
    m_panelState = std::make_unique<State>();
    m_panelBackend = createPanelBackend();
    m_pointer = createPointerBackend();
    m_panels = std::make_unique<PanelCommands>(
        *m_panelState, *m_panelBackend, *m_pointer,
        [this](const QString &label) -> QWindow * { return m_shell ? m_shell->window(label) : nullptr; }, this);
    m_host->services().panels = m_panels.get();
    // The shell's global-shortcut facility, reached by the launcher's front end.
    m_shortcutBackend = createShortcutBackend();
    m_shortcuts = std::make_unique<GlobalShortcuts>(*m_shortcutBackend);
    m_host->services().shortcuts = m_shortcuts.get();
    // The region picker; the recognition models load on its first use, not now.
    m_screenGrab = createScreenGrabBackend();
    m_screenText = std::make_unique<ScreenTextReader>(*m_screenGrab, OcrEngine::shared());
    m_host->services().screenText = m_screenText.get();

    // One front end per window, each with its own channel bound to its window's label.
    m_shell = std::make_unique<WindowShell>();
    QHash<QString, QObject *> frontEnds;
    for (const WindowConfig &wc : config.windows) {
        WindowShell *shell = m_shell.get();
        m_channels.push_back(std::make_unique<LocalHostChannel>(
            *m_host, wc.label, [shell](const QString &label) -> QWindow * { return shell->window(label); }));
        m_frontEnds.push_back(std::make_unique<FrontEnd>(*m_channels.back(), m_lookupService.get()));
        frontEnds.insert(wc.label, m_frontEnds.back().get());
    }

    // Windows: created hidden from the configuration, before the setup step.
    if (!m_shell->createWindows(config, frontEnds))
        return false;

    // 3. setup step
    setupStep();

    // Host events go to the front end of every window.
    Host *host = m_host.get();
    const auto emitToAll = [host](const QString &name, const QJsonValue &payload) { host->bus().post(name, payload); };

    // 4, 5. application menu: its keys on both panels, and its handler.
    m_appMenu = std::make_unique<AppMenu>(emitToAll, [] { QCoreApplication::quit(); });
    for (const WindowConfig &wc : config.windows)
        m_appMenu->attach(m_shell->window(wc.label));

    // 6, 7. tray handler, then the tray item with its menu.
    m_trayBackend = createTrayBackend();
    m_tray = std::make_unique<TrayMenu>(*m_trayBackend, emitToAll, m_host->services().exitNow);
    m_tray->install(config.trayIcon);
    return true;
}

FrontEnd *Application::frontEnd(const QString &label) const
{
    for (const auto &fe : m_frontEnds)
        if (fe->label() == label)
            return fe.get();
    return nullptr;
}

RemoteControl::Claim Application::claimRemoteControl(QString *why)
{
    m_remote = std::make_unique<RemoteControl>(remoteActions());
    const RemoteControl::Claim claim = m_remote->claim(why);
    if (claim != RemoteControl::Claim::Owned)
        m_remote.reset();
    return claim;
}

RemoteControl::Actions Application::remoteActions()
{
    // The launcher's front end holds the shortcut handlers; without a shortcut facility its
    // shortcuts object is absent and the same events are posted directly.
    const auto shortcuts = [this]() -> SettingShortcuts * {
        FrontEnd *main = frontEnd(QStringLiteral("main"));
        return main ? main->shortcuts() : nullptr;
    };
    const auto post = [this](const QString &name, const QJsonValue &payload = QJsonValue(QJsonValue::Undefined)) {
        m_host->bus().post(name, payload);
    };
    RemoteControl::Actions a;
    a.toggle = [this, shortcuts, post] {
        if (SettingShortcuts *s = shortcuts())
            s->pressLauncher();
        else
            post(m_shell->window(QStringLiteral("main"))->isVisible() ? events::hide : events::show);
    };
    a.show = [this, post] {
        post(events::pickHide);
        post(events::show);
        // A launcher already shown gets nothing from that event (a second show changes
        // nothing in the view), yet the user asked for it: give it the keyboard, which another
        // window may have taken.
        QWindow *main = m_shell ? m_shell->window(QStringLiteral("main")) : nullptr;
        if (main && main->isVisible() && m_panels)
            m_panels->showSpotlightMain();
    };
    a.pickTranslate = [shortcuts, post] {
        if (SettingShortcuts *s = shortcuts())
            s->pressPickTranslate();
        else
            post(events::pickShow);
    };
    a.pickPolish = [shortcuts, post] {
        if (SettingShortcuts *s = shortcuts())
            s->pressPickPolish();
        else
            post(events::pickShow, QJsonObject{{QStringLiteral("action"), QStringLiteral("polish")}});
    };
    a.pickOcr = [shortcuts, post] {
        if (SettingShortcuts *s = shortcuts())
            s->pressPickOcr();
        else
            post(events::pickShow, QJsonObject{{QStringLiteral("action"), QStringLiteral("ocr")}});
    };
    a.showSettings = [post] { post(events::openSetting, QStringLiteral("")); };
    a.quit = [] { QCoreApplication::quit(); };
    return a;
}

void Application::startLookupService()
{
    // In process, on its own worker thread: no port, no token, never through the user's proxy.
    // The dictionary is read through SQLite's small page cache (backed by the OS file cache)
    // rather than mapped: mapped pages would stay in the app's resident memory (87 MiB after
    // the 10k-word list), read ones do not (2 MiB), for about 4 us more per word lookup.
    DictionaryDatabase::setMappedBytes(0);
    auto engine = std::make_shared<const LookupEngine>(defaultDictionaryPath(), AiConfig::sharedService());
    m_lookupService = std::make_unique<EngineLookupService>(std::move(engine));
}

void Application::setupStep()
{
    QQuickWindow *main = m_shell->window(QStringLiteral("main"));
    QQuickWindow *pick = m_shell->window(QStringLiteral("pick"));
    if (!main || !pick)
        qFatal("window \"main\" or \"pick\" is missing");
    // Shadows are off through the window flags (NoDropShadowWindowHint); the accessory policy
    // on Linux means: no taskbar entry (Qt::Tool + skip-taskbar state), nothing activates us.
}

} // namespace wl
