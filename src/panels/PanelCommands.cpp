/*
 * Turns the launcher and pick window commands into operations on the panels held in State. The
 * init commands look up a window, convert it and store the panel; the show, hide, focus and blur
 * commands read a copy of the slot and message it, so they take effect only after the matching
 * init. Placing the pick window goes another way: the place is read on the calling thread and the
 * move is queued to the UI context, where it acts on the window itself.
 */
#include "panels/PanelCommands.h"

#include "panels/PickPlacement.h"
#include "panels/PickWindowFit.h"
#include "platform/PointerBackend.h"
#include "platform/WindowPlace.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QWindow>

#include <cstdio>

namespace wl {

namespace {
const QString kMain = QStringLiteral("main");
const QString kPick = QStringLiteral("pick");
} // namespace

PanelCommands::PanelCommands(State &state, PanelBackend &panels, PointerBackend &pointer, WindowLookup windows,
                             QObject *uiContext)
    : m_state(state)
    , m_panels(panels)
    , m_pointer(pointer)
    , m_windows(std::move(windows))
    , m_uiContext(uiContext)
{
}

QWindow *PanelCommands::windowOrDie(const QString &label) const
{
    QWindow *w = m_windows(label);
    if (!w)
        qFatal("window \"%s\" is missing", qPrintable(label));
    return w;
}

void PanelCommands::withPanel(State::Slot slot, const std::function<void(Panel &)> &act)
{
    // This copy keeps the native panel alive while act runs, even if the slot is replaced
    // meanwhile.
    std::optional<Panel> panel = m_state.read(slot); // lock held only inside read()
    if (panel)
        act(*panel);
}

void PanelCommands::initSpotlightMain()
{
    m_state.replace(State::Slot::Main, create_spotlight_panel(m_panels, windowOrDie(kMain), kLauncherLevel));
}

void PanelCommands::showSpotlightMain()
{
    withPanel(State::Slot::Main, [](Panel &p) { p.show(true); });
}

void PanelCommands::hideSpotlightMain()
{
    withPanel(State::Slot::Main, [](Panel &p) { p.order_out(); });
}

void PanelCommands::initSpotlightPick()
{
    // Init may run again: the stored panel is then replaced, but the helper below is created once,
    // since a second one would answer the same size changes.
    QWindow *pick = windowOrDie(kPick);
    m_state.replace(State::Slot::Pick, create_spotlight_panel(m_panels, pick, kPickLevel));
    // The window's own helper that keeps it on its monitor (a child of the window).
    if (!pick->findChild<PickWindowFit *>(QString(), Qt::FindDirectChildrenOnly))
        new PickWindowFit(pick, pick);
}

void PanelCommands::showSpotlightPick()
{
    withPanel(State::Slot::Pick, [](Panel &p) { p.show(false); });
}

void PanelCommands::focusSpotlightPick()
{
    withPanel(State::Slot::Pick, [](Panel &p) { p.focus(); });
}

void PanelCommands::blurSpotlightPick()
{
    withPanel(State::Slot::Pick, [](Panel &p) { p.blur(); });
}

void PanelCommands::hideSpotlightPick()
{
    withPanel(State::Slot::Pick, [](Panel &p) { p.order_out(); });
}

void PanelCommands::setPickPos()
{
    // Read before queuing, so the place is the one at the time of the command and not when the UI
    // thread gets to it.
    const std::optional<QPoint> place = m_pointer.readingPlace();
    // The move itself belongs to the UI thread; nobody waits for it.
    WindowLookup windows = m_windows;
    // The lambda captures copies of the lookup and the place, not this. Qt drops the queued call
    // if the context object is destroyed first.
    QMetaObject::invokeMethod(
        m_uiContext,
        [windows, place] {
            QWindow *pick = windows(kPick);
            if (!pick)
                qFatal("window \"pick\" is missing");
            QPoint pointer;
            if (place) {
                pointer = *place;
            } else {
                // Neither the pointer nor the window being read is known: where the launcher
                // was last placed, on the screen that holds it.
                static bool told = false;
                // The flag is static, so the message is printed once per process; it needs no lock
                // because this lambda runs on the UI thread.
                if (!told) {
                    told = true;
                    std::fprintf(stderr,
                                 "pick window placement: neither the pointer nor the window with the "
                                 "keyboard is known; the pick window opens at the launcher's place\n");
                }
                QList<QRect> screens;
                for (const QScreen *s : QGuiApplication::screens())
                    screens.append(s->availableGeometry());
                // A missing launcher window yields an empty rectangle here, while a missing pick
                // window is fatal.
                const QWindow *main = windows(kMain);
                pointer = pick_placement::anchorAtLauncher(main ? QRect(windowPlace(main), main->size()) : QRect(),
                                                           pick->size(), screens);
            }
            if (auto *fit = pick->findChild<PickWindowFit *>(QString(), Qt::FindDirectChildrenOnly))
                fit->placeAt(pointer);
            else // not a panel yet: where the pointer is, as it is
                placeWindow(pick, pick_placement::windowTopLeft(pointer));
        },
        Qt::QueuedConnection);
}

} // namespace wl
