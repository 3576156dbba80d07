#pragma once

#include "ai/AiSentenceService.h"
#include "ai/AiSettings.h"

#include <QList>
#include <QString>

#include <memory>

namespace wl {

class KeyValueStore;

// The AI settings in the settings file (flat keys; the API key is in the keyring instead),
// the provider presets of the settings page, and the process's one AI service.
namespace AiConfig {

inline const QString providerKey = QStringLiteral("setting.ai.provider"); // preset id
inline const QString urlKey = QStringLiteral("setting.ai.url");
inline const QString modelKey = QStringLiteral("setting.ai.model");
inline const QString timeoutKey = QStringLiteral("setting.ai.timeout"); // seconds, 5..300; default 30

struct Preset {
    QString id;      // stored under providerKey
    QString name;    // shown
    QString baseUrl; // "" for the custom preset
    QString model;
    bool needsKey = true;
};
const QList<Preset> &presets();

// The AI settings of the settings file ".settings" in `store`, with the proxy of the settings
// page when it is switched on; the key is left empty.
AiSettings fromStore(KeyValueStore &store);

// The process's AI service, shared by the built-in lookup service and the settings page.
std::shared_ptr<AiSentenceService> sharedService();

// Gives sharedService() the settings of `store` at once and the key from the keyring when it
// has been read: waiting for it (command-line tools) or later, on this thread's event loop
// (the app). `store` must outlive the read.
void loadShared(KeyValueStore &store, bool waitForKeyring);
// Re-reads the settings file, keeping the key the service has.
void reloadShared(KeyValueStore &store);
// The keyring's state after the last read or write: "" when it works, else the text to show.
QString keyringStatus();
void setKeyringStatus(const QString &text);

} // namespace AiConfig
} // namespace wl
