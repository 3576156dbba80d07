#pragma once

#include "app/RemoteControl.h"

#include <QObject>

#include <memory>
#include <vector>

namespace wl {

class AppMenu;
class EngineLookupService;
class FrontEnd;
class GlobalShortcuts;
class Host;
class LocalHostChannel;
class PanelBackend;
class PanelCommands;
class PointerBackend;
class ScreenGrabBackend;
class ScreenTextReader;
class ShortcutBackend;
class State;
class TrayBackend;
class TrayMenu;
class WindowShell;

// Assembles the tray application from the compiled-in configuration, in a fixed order: the
// command dispatcher, the panel store, the setup step, the application menu and its handler,
// the tray and its handler, launch at login and the settings store; then both windows are
// created hidden and loaded. Thread: UI thread.
class Application : public QObject
{
    Q_OBJECT
public:
    explicit Application(QObject *parent = nullptr);
    ~Application() override;

    // Returns false when the application cannot be built (the caller ends the process).
    bool start();

    Host &host() { return *m_host; }
    WindowShell &shell() { return *m_shell; }
    // The front end of window "main" or "pick".
    FrontEnd *frontEnd(const QString &label) const;
    // The tray item (for whoever drives its menu: tests, accessibility).
    TrayBackend *trayBackend() const { return m_trayBackend.get(); }
    // The region picker of "截图取词" (for tests and screenshots).
    ScreenTextReader *screenText() const { return m_screenText.get(); }

    // After start(): offers the app's actions on the session bus and claims its name there
    // (see RemoteControl). TakenByOther means another instance runs: the caller leaves.
    RemoteControl::Claim claimRemoteControl(QString *why = nullptr);
    // What the bus methods do, on the UI thread: the launcher shortcut, showing the launcher,
    // the two pick shortcuts (capture included), the settings page, the normal quit.
    RemoteControl::Actions remoteActions();

private:
    void setupStep();
    void startLookupService();

    // The built-in lookup service; it answers until the process ends.
    // The built-in dictionary, shared by both front ends (declared first: it outlives them).
    std::unique_ptr<EngineLookupService> m_lookupService;
    std::unique_ptr<Host> m_host;
    // The panel store, the platform's panels and pointer, and the panel commands over them.
    std::unique_ptr<State> m_panelState;
    std::unique_ptr<PanelBackend> m_panelBackend;
    std::unique_ptr<PointerBackend> m_pointer;
    std::unique_ptr<PanelCommands> m_panels;
    // The window shell's global-shortcut facility.
    std::unique_ptr<ShortcutBackend> m_shortcutBackend;
    std::unique_ptr<GlobalShortcuts> m_shortcuts;
    // "截图取词": the screen's still and the region picker that reads it.
    std::unique_ptr<ScreenGrabBackend> m_screenGrab;
    std::unique_ptr<ScreenTextReader> m_screenText;
    std::unique_ptr<AppMenu> m_appMenu;
    std::unique_ptr<TrayBackend> m_trayBackend;
    std::unique_ptr<TrayMenu> m_tray;
    // One channel and one front end per window; declared before the shell so the windows that
    // use them are destroyed first.
    std::vector<std::unique_ptr<LocalHostChannel>> m_channels;
    std::vector<std::unique_ptr<FrontEnd>> m_frontEnds;
    std::unique_ptr<WindowShell> m_shell;
    std::unique_ptr<RemoteControl> m_remote;
};

} // namespace wl
