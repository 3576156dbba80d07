/*
 * Builds the services, lends them to the command table as plain pointers and keeps ownership
 * itself. Command bodies read those pointers at each call, so a service that starts out null, such
 * as the panels, can be filled in later through services(). Typed requests take a road of their
 * own to the relay, past the registry's invoke().
 */
#include "host/Host.h"

#include "bridge/HttpRelay.h"
#include "bridge/KeyValueStore.h"
#include "bridge/PasteBack.h"
#include "bridge/SelectionCapture.h"
#include "platform/KeyTyper.h"
#include "platform/LaunchAtLogin.h"
#include "platform/SelectionBackend.h"
#include "platform/SystemBackends.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace wl {

// Members are built in declaration order: the selection backend and key typer come before the
// objects that take references to them, and are destroyed after them. Keep that order in the
// class.
Host::Host(Mode mode, const HostIdentity &identity, QObject *parent)
    : QObject(parent)
    , m_mode(mode)
    , m_relay(std::make_unique<HttpRelay>())
    , m_selectionBackend(createSelectionBackend())
    , m_capture(std::make_unique<SelectionCapture>(*m_selectionBackend))
    , m_keyTyper(createKeyTyper())
    , m_pasteBack(std::make_unique<PasteBack>(*m_keyTyper, m_selectionBackend.get()))
{
    m_services.relay = m_relay.get();
    m_services.capture = m_capture.get();
    m_services.pasteBack = m_pasteBack.get();
    m_services.hasWindows = (mode == Mode::Gui);
    // app_exit and the tray's exit item: end now with status 0, no exit event, no save.
    // At once, but the clipboard the copy way restored outlives the process.
    SelectionBackend *selection = m_selectionBackend.get();
    m_services.exitNow = [selection] {
        // The handover has to come first: _Exit runs no destructors or atexit handlers.
        if (selection)
            selection->handOverBeforeExit();
        std::_Exit(0);
    };
    installCommandTable(m_registry, m_services);

    m_settingsStore = std::make_unique<KeyValueStore>(KeyValueStore::defaultDirectory(identity.identifier));
    // The executable the login entry starts: taken once, absolute, symbolic links resolved.
    QString exe = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    // canonicalFilePath() is empty when the file does not exist; the unresolved path is then kept.
    if (const QString canonical = QFileInfo(exe).canonicalFilePath(); !canonical.isEmpty())
        exe = canonical;
    m_launchAtLogin = createLaunchAtLogin(identity.productName, exe);
}

void Host::saveOpenStores()
{
    for (const QString &line : m_settingsStore->saveAll())
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

// Defined here because the header only forward-declares the owned types, and unique_ptr needs them
// complete to delete them.
Host::~Host() = default;

void Host::request(const QJsonObject &args, std::function<void(ServiceResult<QString>)> done)
{
    if (const CommandSpec *spec = m_registry.find(QStringLiteral("request"))) {
        // This road skips the pool task that checks arguments for invoke(), so the check is made
        // here.
        if (auto ok = CommandRegistry::checkArgs(*spec, args); !ok)
            return done(failWith(ServiceError::Kind::Transport, ok.error()));
    }
    if (!m_relay)
        return done(failWith(ServiceError::Kind::Transport, QStringLiteral("no HTTP client in this host")));
    m_relay->sendTyped(RelayRequest::fromArgs(args), std::move(done));
}

} // namespace wl
