#pragma once

#include "panels/PanelStore.h"

#include <QString>

#include <functional>

class QObject;
class QWindow;

namespace wl {

class PanelBackend;
class PointerBackend;

// The bodies of the eight panel commands and of set_pick_pos.
// Thread: the eight panel commands run on the UI thread; setPickPos() may run on any thread
// and hands the window move to the UI thread (through `uiContext`, which must outlive this
// object) without waiting for it.
// A window label the lookup does not know is a fatal error (the windows live for the whole
// process). A command on a slot that is still empty does nothing.
class PanelCommands
{
public:
    using WindowLookup = std::function<QWindow *(const QString &label)>;

    PanelCommands(State &state, PanelBackend &panels, PointerBackend &pointer, WindowLookup windows,
                  QObject *uiContext);

    void initSpotlightMain();
    void showSpotlightMain();
    void hideSpotlightMain();
    void initSpotlightPick();
    void showSpotlightPick();
    void focusSpotlightPick();
    void blurSpotlightPick();
    void hideSpotlightPick();

    // Moves the pick window next to the pointer: its top-left corner 5 points right of and
    // below it, or on the pointer's other side where the window would run past the edge of
    // the monitor under the pointer; the window stays whole on that monitor as it grows.
    void setPickPos();

private:
    QWindow *windowOrDie(const QString &label) const;
    void withPanel(State::Slot slot, const std::function<void(Panel &)> &act);

    State &m_state;
    PanelBackend &m_panels;
    PointerBackend &m_pointer;
    WindowLookup m_windows;
    QObject *m_uiContext; // outlives this object
};

} // namespace wl
