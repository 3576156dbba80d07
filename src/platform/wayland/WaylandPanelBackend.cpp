#include "platform/wayland/WaylandPanelBackend.h"

#include "platform/WindowPlace.h"
#include "platform/wayland/SwayIpc.h"

#include <QEvent>

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace wl {

namespace {

constexpr int kFloatingLevel = 3;
constexpr unsigned long kTitledStyle = 1;
constexpr unsigned long kCanJoinAllSpaces = 1;
constexpr unsigned long kMoveToActiveSpace = 2;
// sway knows a window once Qt has committed its first frame; given up after this long.
constexpr int kPlaceTickMs = 10;
constexpr int kPlaceGiveUpMs = 5000;

qint64 ownPid()
{
    static const qint64 pid = qint64(::getpid());
    return pid;
}

} // namespace

WaylandPlacement waylandPlacement()
{
    return qEnvironmentVariableIsEmpty("SWAYSOCK") ? WaylandPlacement::Compositor : WaylandPlacement::Sway;
}

// One native window as a panel.
class WaylandPanel : public NativePanel
{
public:
    WaylandPanel(WaylandPanelBackend &backend, QWindow *window)
        : m_backend(backend)
        , m_window(window)
    {
        if (m_backend.placement() != WaylandPlacement::Sway)
            return;
        m_place = new QTimer(window);
        m_place->setInterval(kPlaceTickMs);
        QObject::connect(m_place, &QTimer::timeout, window, [this] { placeOnSway(); });
        // A move or a new size of a shown panel: sway is told where it goes (once per turn).
        m_move = new QTimer(window);
        m_move->setSingleShot(true);
        m_move->setInterval(0);
        QObject::connect(m_move, &QTimer::timeout, window, [this] { moveOnSway(); });
        // sway may centre a floating window again when its size changes: it is told again.
        for (auto signal : {&QWindow::widthChanged, &QWindow::heightChanged})
            QObject::connect(window, signal, window, [this] { moveSoon(); });
        m_placeWatch = std::make_unique<PlaceWatch>([this] { moveSoon(); });
        window->installEventFilter(m_placeWatch.get());
    }

    QWindow *window() const { return m_window; }

    void setLevel(int level) override
    {
        m_level = level;
        applyFlags();
    }
    void setCollectionBehaviour(unsigned long behaviour) override { m_behaviour = behaviour; }
    void setStyleMask(unsigned long mask) override
    {
        m_style = mask;
        applyFlags();
    }

    QObject *contentView() override
    {
        if (auto *quick = qobject_cast<QQuickWindow *>(m_window))
            return quick->contentItem();
        return m_window;
    }

    void makeFirstResponder(QObject *view) override
    {
        if (auto *item = qobject_cast<QQuickItem *>(view))
            item->forceActiveFocus(Qt::OtherFocusReason);
    }

    void orderFrontRegardless() override
    {
        if (m_window->isVisible())
            return;
        if (m_place) {
            // sway gives a new window the keyboard: the window that had it gets it back
            // unless the panel is to take it.
            m_backend.rememberFocusOwner();
            m_placed = false;
            m_wantsKey = false;
            m_shownAt.start();
            m_place->start();
        }
        m_window->show();
    }

    void makeKey() override
    {
        if (!m_window->isVisible())
            return;
        if (!m_place) {
            m_window->requestActivate();
            return;
        }
        m_wantsKey = true;
        m_backend.rememberFocusOwner();
        if (m_placed)
            swayCommand(criteria() + QStringLiteral(" focus"));
    }

    void resignKey() override
    {
        m_wantsKey = false;
        if (m_place && hasSwayFocus())
            m_backend.handBackFocus();
    }

    void orderOut() override
    {
        if (m_place) {
            m_wantsKey = false;
            m_place->stop();
            m_move->stop();
            if (m_window->isVisible() && hasSwayFocus())
                m_backend.handBackFocus();
            // The user may have moved the panel (a drag is the compositor's): where it is now
            // is its place from here on.
            const bool placed = m_placed;
            m_placed = false;
            if (placed && m_window->isVisible())
                if (const std::optional<QRect> shown = swayWindowRect(ownPid(), m_window->title()))
                    placeWindow(m_window, shown->topLeft());
        }
        m_window->hide();
    }

private:
    // Sees the place asked for change (placeWindow sets a dynamic property of the window).
    class PlaceWatch : public QObject
    {
    public:
        explicit PlaceWatch(std::function<void()> changed)
            : m_changed(std::move(changed))
        {
        }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::DynamicPropertyChange
                && static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == kWindowPlaceProperty)
                m_changed();
            return false;
        }

    private:
        std::function<void()> m_changed;
    };

    void moveSoon()
    {
        if (m_placed && m_window->isVisible())
            m_move->start();
    }

    QString criteria() const { return swayWindowCriteria(ownPid(), m_window->title()); }

    bool hasSwayFocus() const
    {
        const std::optional<SwayFocusedWindow> focused = swayFocusedWindow();
        return focused && focused->pid == ownPid() && focused->name == m_window->title();
    }

    QString moveCommand() const
    {
        const QPoint at = windowPlace(m_window);
        return QStringLiteral("move absolute position %1 %2").arg(at.x()).arg(at.y());
    }

    // Until sway knows the window: float it where it belongs, on every workspace, then give
    // the keyboard to whichever window is to have it.
    void placeOnSway()
    {
        if (!m_window->isVisible()) {
            m_place->stop();
            return;
        }
        QString command = criteria() + QStringLiteral(" floating enable, border none, ");
        if (m_behaviour & (kCanJoinAllSpaces | kMoveToActiveSpace))
            command += QStringLiteral("sticky enable, ");
        if (!swayCommand(command + moveCommand())) {
            if (m_shownAt.elapsed() > kPlaceGiveUpMs) {
                m_place->stop();
                std::fprintf(stderr, "panels: sway did not float window \"%s\"; it stays where sway put it\n",
                             qPrintable(m_window->title()));
            }
            return;
        }
        m_place->stop();
        m_placed = true;
        if (m_wantsKey)
            swayCommand(criteria() + QStringLiteral(" focus"));
        else if (hasSwayFocus())
            m_backend.handBackFocus();
    }

    void moveOnSway()
    {
        if (m_placed && m_window->isVisible())
            swayCommand(criteria() + QLatin1Char(' ') + moveCommand());
    }

    void applyFlags()
    {
        Qt::WindowFlags f = Qt::Tool | Qt::NoDropShadowWindowHint;
        if (!(m_style & kTitledStyle))
            f |= Qt::FramelessWindowHint;
        if (m_level >= kFloatingLevel)
            f |= Qt::WindowStaysOnTopHint;
        if (m_window->flags() != f)
            m_window->setFlags(f);
    }

    WaylandPanelBackend &m_backend;
    QWindow *m_window;
    int m_level = 0;
    unsigned long m_behaviour = 0;
    unsigned long m_style = 0;
    QTimer *m_place = nullptr; // sway only: floats the window once sway knows it
    QTimer *m_move = nullptr;  // sway only: tells sway the window's new place
    std::unique_ptr<PlaceWatch> m_placeWatch;
    QElapsedTimer m_shownAt;
    bool m_placed = false;   // sway floats the window where it belongs
    bool m_wantsKey = false; // the panel is to have the keyboard
};

WaylandPanelBackend::WaylandPanelBackend(WaylandPlacement placement)
    : m_placement(placement)
{
    if (placement == WaylandPlacement::Sway) {
        // The panels float from the moment they are mapped (never tiled first, which would
        // resize them to the tile), and showing one does not take the keyboard: the panel
        // asks for it when it is to have it. Rules of this process only, until sway reloads
        // its configuration (then each panel is floated once it is shown).
        const QString own = QStringLiteral("[pid=%1]").arg(ownPid());
        const bool ruled = swayCommand(QStringLiteral("for_window %1 floating enable").arg(own))
            && swayCommand(QStringLiteral("for_window %1 border none").arg(own))
            && swayCommand(QStringLiteral("no_focus %1").arg(own));
        std::fprintf(stderr, "panels: native Wayland windows, placed and focused through sway's IPC%s\n",
                     ruled ? "" : " (sway refused the window rules; panels float once shown)");
    } else
        std::fprintf(stderr,
                     "panels: native Wayland windows; this desktop places them itself and cannot be asked to "
                     "keep them above other windows or to hand the keyboard back: the pick window appears "
                     "where the desktop puts it\n");
}

WaylandPanelBackend::~WaylandPanelBackend() = default;

std::shared_ptr<NativePanel> WaylandPanelBackend::adopt(QWindow *window)
{
    if (!window)
        qFatal("Wayland panels: no window");
    window->create();
    for (const auto &p : m_panels)
        if (p->window() == window)
            return p;
    auto panel = std::make_shared<WaylandPanel>(*this, window);
    m_panels.push_back(panel);
    return panel;
}

void WaylandPanelBackend::rememberFocusOwner()
{
    if (m_placement != WaylandPlacement::Sway)
        return;
    const std::optional<SwayFocusedWindow> focused = swayFocusedWindow();
    if (focused && focused->pid != ownPid() && focused->id != 0)
        m_previous = focused->id;
}

bool WaylandPanelBackend::handBackFocus()
{
    if (!m_previous)
        return false;
    return swayCommand(QStringLiteral("[con_id=%1] focus").arg(*m_previous));
}

} // namespace wl
