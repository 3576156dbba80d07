#include "app/Application.h"

#include "app/AppConfig.h"
#include "app/WindowShell.h"
#include "assistant/FrontEnd.h"
#include "host/Host.h"
#include "host/LocalHostChannel.h"

#include <QGuiApplication>
#include <QIcon>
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
    QGuiApplication::setWindowIcon(QIcon(config.windowIcon));
    // Two small panels: the software scene graph draws them with a fraction of the memory a
    // GL context costs, and needs no GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // The app lives in the tray: hiding the last window must not end it.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    // 1. command dispatcher (with the host's services)
    m_host = std::make_unique<Host>(Host::Mode::Gui);

    // At the normal end of the event loop every open settings store is saved once more.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_host->saveOpenStores(); });

    // One front end per window, each with its own channel bound to its window's label.
    m_shell = std::make_unique<WindowShell>();
    QHash<QString, QObject *> frontEnds;
    for (const WindowConfig &wc : config.windows) {
        WindowShell *shell = m_shell.get();
        m_channels.push_back(std::make_unique<LocalHostChannel>(
            *m_host, wc.label, [shell](const QString &label) -> QWindow * { return shell->window(label); }));
        m_frontEnds.push_back(std::make_unique<FrontEnd>(*m_channels.back()));
        frontEnds.insert(wc.label, m_frontEnds.back().get());
    }

    // Windows: created hidden from the configuration, before the setup step.
    if (!m_shell->createWindows(config, frontEnds))
        return false;

    // 3. setup step
    setupStep();
    return true;
}

FrontEnd *Application::frontEnd(const QString &label) const
{
    for (const auto &fe : m_frontEnds)
        if (fe->label() == label)
            return fe.get();
    return nullptr;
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
