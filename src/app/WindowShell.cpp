#include "app/WindowShell.h"

#include "app/AppConfig.h"
#include "app/FontPages.h"
#include "platform/WindowPlace.h"

#include <QIcon>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void qml_register_types_Wordlark();

namespace wl {

namespace {

// What the app holds only because it was busy: the font file pages FreeType read, and the
// free parts of malloc's heaps (glibc keeps them for reuse; a burst of lookups on the worker
// threads leaves megabytes there). Done on the worker pool: reading the mappings takes
// 10-15 ms, and neither step needs the UI thread (a font page dropped while a glyph is read
// there is read again from the file). A request made while a pass runs has it go round once
// more, so what was read before the request is always given back.
void giveBackIdleMemory()
{
    static std::atomic_int asked = 0;
    if (asked.fetch_add(1) > 0)
        return;
    QThreadPool::globalInstance()->start([] {
        for (int seen = asked.load();; seen = asked.load()) {
            releaseFontPages();
#if defined(__GLIBC__)
            malloc_trim(0);
#endif
            if (asked.compare_exchange_strong(seen, 0))
                break;
        }
    });
}

} // namespace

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
    m_rest.setSingleShot(true);
    m_rest.setInterval(kRestMs);
    connect(&m_rest, &QTimer::timeout, this, [this] {
        for (QQuickWindow *w : std::as_const(m_windows))
            if (w->isVisible()) {
                giveBackIdleMemory();
                return;
            }
    });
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
        window->installEventFilter(this);
        // A panel put away keeps nothing of the font files it read, nor the heap pages its
        // work freed (the app then waits in the tray, often for hours). One just shown is at
        // rest from then on until input comes.
        connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
            if (visible)
                m_rest.start();
            else
                giveBackIdleMemory();
        });
    }
    // Nor do the views laid out hidden at start, once that is done.
    QTimer::singleShot(0, this, [] { giveBackIdleMemory(); });
    return true;
}

bool WindowShell::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel: m_rest.start(); break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace wl
