#pragma once

#include <QString>

#include <memory>

class QObject;
class QWindow;

namespace wl {

// One shell window turned into a floating panel. Each operation is one native message to the
// window; the panel wrapper (src/panels/Panel) composes them.
// Thread: UI thread only. Lifetime: shared by every panel reference to the same window.
class NativePanel
{
public:
    virtual ~NativePanel() = default;

    // Stacking level: 3 floats above ordinary windows, 4 floats above level 3.
    virtual void setLevel(int level) = 0;
    // Which desktops and modes the panel appears in (bit set, see the panel conversion).
    virtual void setCollectionBehaviour(unsigned long behaviour) = 0;
    // Replaces the window's style (bit set); 128 = borderless, never activates the app.
    virtual void setStyleMask(unsigned long mask) = 0;
    // The object that receives the window's keystrokes once it is first responder.
    virtual QObject *contentView() = 0;
    virtual void makeFirstResponder(QObject *view) = 0;
    // Shows the panel in front of every window of its level and below, whatever app is
    // active, without taking the keyboard.
    virtual void orderFrontRegardless() = 0;
    // Takes the keyboard, remembering the window outside this app that had it.
    virtual void makeKey() = 0;
    // Gives the keyboard back to the remembered window if this panel has it; returns once the
    // keyboard is really there (bounded wait), so keystrokes that follow land in that window.
    virtual void resignKey() = 0;
    // Hides the panel; if it had the keyboard, hands it back first (as resignKey).
    virtual void orderOut() = 0;
};

// Converts shell windows into panels.
// Thread: UI thread only.
class PanelBackend
{
public:
    virtual ~PanelBackend() = default;

    // Converts `window` in place and returns its panel; converting the same window again
    // returns a panel for the same native window. A window the backend cannot convert (no
    // native handle of its kind) is a fatal error, not an answer.
    virtual std::shared_ptr<NativePanel> adopt(QWindow *window) = 0;
};

// The platform's panels (the backend CMake built in). Needs the GUI application running.
std::unique_ptr<PanelBackend> createPanelBackend();

} // namespace wl
