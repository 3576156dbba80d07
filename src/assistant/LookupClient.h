#pragma once

#include "assistant/LookupService.h"
#include "core/ServiceError.h"

#include <QByteArray>
#include <QString>

#include <memory>

#include <QCoro/QCoroTask>

namespace wl {

class HostChannel;
class SettingStore;

// The front end's one way to a lookup. Every call reads the settings of the window's
// `setting` store at the moment it is made (AI engine, tone, service address, proxy) and goes,
// in one straight line:
//   settings applied → "[API] REQUEST …" logged → service.fetch → the typed answer
// The service is the user's HTTP service when "setting.service.url" is set (through the host
// command `request`, with the proxy when it is switched on), else the built-in dictionary given
// at construction (in process, never through a proxy); without either, an HTTP service at
// defaultBaseUrl().
// Thread: the front end's (UI) thread. Calls are independent; any number may be in flight, and
// their answers come back in any order (the query stores drop the stale ones).
class LookupClient
{
public:
    // The HTTP address used when the user has chosen none and no built-in service was given.
    static inline const QString fallbackBaseUrl = QStringLiteral("http://127.0.0.1:8787/api/v1");

    // `host`, `settings` and `builtIn` (may be null) must outlive the client.
    LookupClient(HostChannel &host, const SettingStore &settings, LookupService *builtIn = nullptr);

    // Sets the address of the HTTP fallback for every client (UI thread, before lookups).
    static void setDefaultBaseUrl(const QString &url);
    static QString defaultBaseUrl();

    // One lookup with the settings applied. Fails with the service's typed error (transport,
    // timeout, HTTP status, engine failure, BadBody with the parser's message …);
    // error.message() is the text users read ("Error: request: …", "Error: <parser message>").
    // `received`, when not null, gets the answer's JSON as the service gave it (what
    // `wordlark-cli lookup --json` prints); it must outlive the call.
    QCoro::Task<ServiceResult<LookupAnswer>> request(LookupRequest request, QByteArray *received = nullptr);

    // "zh" when `query` holds a CJK unified ideograph of any block (containsHan, the rule the
    // engine uses too), else "en".
    static QString detect(const QString &query);

    // `request` with the current settings applied: the AI allowed when the user wants AI
    // answers, the user's tone. A tone the settings name that is none of the known ones (a
    // hand-edited file) is refused as a bad request, before anything is sent.
    ServiceResult<LookupRequest> withSettings(LookupRequest request) const;
    // What the console log names for it: the URL for HTTP, "builtin:/…" for the built-in one;
    // "" when the settings refuse it.
    QString urlFor(const LookupRequest &request) const;

    // UTF-8 bytes of `value`, each byte other than A-Z a-z 0-9 - _ . ! ~ * ' ( ) as "%XX".
    static QByteArray encodeComponent(const QString &value);
    // `url` as the log shows it: an access token never appears. The path segments before
    // "/api/v1" (where a server's token goes), a password and query values other than the
    // lookup's own become "***".
    static QString maskedForLog(const QString &url);

private:
    // The user's HTTP service, or null when the built-in one answers.
    std::unique_ptr<LookupService> httpService() const;

    HostChannel &m_host;
    const SettingStore &m_settings;
    LookupService *m_builtIn;
};

} // namespace wl
