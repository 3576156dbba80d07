#include "app/Application.h"

#include "app/AppConfig.h"
#include "app/WindowShell.h"
#include "host/Host.h"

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

    // Windows: created hidden from the configuration, before the setup step.
    m_shell = std::make_unique<WindowShell>();
    if (!m_shell->createWindows(config))
        return false;

    // 3. setup step
    setupStep();
    return true;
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
