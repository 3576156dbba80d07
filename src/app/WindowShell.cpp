#include "app/WindowShell.h"

#include "app/AppConfig.h"
#include "app/FontPages.h"
#include "platform/WindowPlace.h"

#include <QIcon>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include <cstdio>

void qml_register_types_Wordlark();

namespace wl {

WindowShell::WindowShell(QObject *parent)
    : QObject(parent)
    , m_engine(std::make_unique<QQmlEngine>())
{
    static const bool registered = [] {
        qml_register_types_Wordlark();
        return true;
    }();
    Q_UNUSED(registered);
    // `import Wordlark` finds the module's qmldir at qrc:/Wordlark/.
    m_engine->addImportPath(QStringLiteral("qrc:/"));
}

WindowShell::~WindowShell()
{
    for (QQuickWindow *w : std::as_const(m_windows))
        delete w;
    m_windows.clear();
}

bool WindowShell::createWindows(const AppConfig &config, const QHash<QString, QObject *> &frontEnds)
{
    QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/Wordlark/Main.qml")));
    if (component.isError()) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return false;
    }
    const QIcon icon(config.windowIcon);
    for (const WindowConfig &wc : config.windows) {
        QVariantMap initial{{QStringLiteral("address"), wc.address}, {QStringLiteral("label"), wc.label}};
        if (QObject *fe = frontEnds.value(wc.label))
            initial.insert(QStringLiteral("frontEnd"), QVariant::fromValue(fe));
        QObject *obj = component.createWithInitialProperties(initial);
        auto *window = qobject_cast<QQuickWindow *>(obj);
        if (!window) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            delete obj;
            return false;
        }
        window->setObjectName(wc.label);
        window->setTitle(wc.title);
        window->setIcon(icon);
        window->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint);
        window->setColor(Qt::transparent);
        window->resize(wc.size);
        if (QScreen *screen = window->screen())
            placeWindow(window,
                        screen->availableGeometry().center() - QPoint(wc.size.width() / 2, wc.size.height() / 2));
        window->create(); // native window exists from the start, unmapped
        m_windows.insert(wc.label, window);
        // A panel put away keeps nothing of the font files it read (the app then waits in
        // the tray, often for hours).
        connect(window, &QWindow::visibleChanged, this, [](bool visible) {
            if (!visible)
                releaseFontPages();
        });
    }
    // Nor do the views laid out hidden at start, once that is done.
    QTimer::singleShot(0, this, [] { releaseFontPages(); });
    return true;
}

} // namespace wl
