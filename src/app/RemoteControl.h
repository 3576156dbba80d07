#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace wl {

// The running app's actions on the session bus, under a well-known name made from the
// application identifier. Users bind `wordlark-cli toggle` and friends (which call these) in
// their desktop's keyboard settings where global X11 grabs cannot work; a second start of the
// app calls Show and leaves.
//
// Each method only queues its action on the UI thread's event loop and returns at once, so a
// caller never waits for a window or a capture (and Quit can still answer before the loop
// ends).
// Thread: UI thread (Qt delivers the calls there).
class RemoteControl : public QObject
{
    Q_OBJECT
    // Must equal the application identifier (checked by the tests).
    Q_CLASSINFO("D-Bus Interface", "com.vintral.translator")

public:
    struct Actions {
        std::function<void()> toggle;        // as the launcher shortcut
        std::function<void()> show;          // show the launcher (hidden or not)
        std::function<void()> pickTranslate; // as the pick-translate shortcut, capture included
        std::function<void()> pickPolish;    // as the pick-polish shortcut, capture included
        std::function<void()> pickOcr;       // as the "截图取词" shortcut: pick a region, read it
        std::function<void()> showSettings;  // the launcher on its settings page
        std::function<void()> quit;          // the normal end of the event loop
    };

    // The bus names, from the compiled-in application identifier.
    static QString serviceName();
    static QString objectPath();
    static QString interfaceName();

    enum class Claim {
        Owned,        // this process now answers under the name
        TakenByOther, // another process owns the name: an instance already runs
        NoBus,        // no session bus (or it refused us): run without the interface
    };

    explicit RemoteControl(Actions actions, QObject *parent = nullptr);
    ~RemoteControl() override;

    // Exports the object, then asks the bus for the name without queueing, so of two
    // starts racing for it exactly one gets it. `why` receives the bus's reason on NoBus.
    Claim claim(QString *why = nullptr);

public Q_SLOTS:
    Q_SCRIPTABLE void Toggle();
    Q_SCRIPTABLE void Show();
    Q_SCRIPTABLE void PickTranslate();
    Q_SCRIPTABLE void PickPolish();
    Q_SCRIPTABLE void PickOcr();
    Q_SCRIPTABLE void ShowSettings();
    Q_SCRIPTABLE void Quit();

private:
    void later(const std::function<void()> &action);

    Actions m_actions;
    bool m_exported = false;
};

// Calling the running instance from another process (wordlark-cli, a second app start).
struct RemoteCallOutcome {
    enum Kind {
        Done,
        NotRunning, // no process owns the name
        NoBus,      // no session bus to ask on
        Failed,     // the instance answered with an error, or did not answer in time
    };
    Kind kind = Done;
    QString message; // the bus's error text for NoBus and Failed
};

// True when some process owns the app's name on the session bus.
bool remoteInstanceRunning();
// Calls `method` (one of the slots above) on the running instance. Never starts the app: the
// call carries no auto-start flag.
RemoteCallOutcome callRemoteInstance(const QString &method, int timeoutMs = 10000);

} // namespace wl
