#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace wl {

// The AI provider's API key in the system keyring (Secret Service or KWallet through
// QtKeychain), under service "Wordlark", entry "ai-api-key". The key is never written to the
// settings file or a log.
// Thread: the calling thread must run a Qt event loop (QtKeychain talks D-Bus); callbacks run
// on it. The blocking forms spin a local event loop and are for command-line tools.
namespace AiKeyring {

inline const QString service = QStringLiteral("Wordlark");
inline const QString entry = QStringLiteral("ai-api-key");

struct Outcome {
    enum Status { Ok, NotFound, Unavailable, Failed };
    Status status = Ok;
    QString key;    // Read: the key; empty otherwise
    QString detail; // the keyring's own message on failure
};

void read(std::function<void(Outcome)> done);
// An empty key deletes the entry.
void write(const QString &key, std::function<void(Outcome)> done);

Outcome readBlocking();
Outcome writeBlocking(const QString &key);

// "系统钥匙串不可用…" for an Unavailable or Failed outcome, "" otherwise.
QString statusText(const Outcome &outcome);

} // namespace AiKeyring
} // namespace wl
