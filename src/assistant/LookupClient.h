#pragma once

#include "assistant/LookupResult.h"
#include "assistant/LookupService.h"
#include "core/ServiceError.h"

#include <QByteArray>
#include <QString>

#include <memory>

#include <QCoro/QCoroTask>

namespace wl {

class HostChannel;
class SettingStore;

// What to ask the lookup service for.
struct LookupOptions {
    QString engine;                                // "ai" or empty
    QString model = QStringLiteral("translation"); // "translation" or "polish"
    QString kind = QStringLiteral("prefix");       // "prefix", "suggestion", "form", "antonym", "example"
    // The caller's hold on the lookup: give it up, follow the AI's streamed text, let an AI
    // request wait for a pause in typing (LookupControl). May be null.
    LookupControlPtr control;
};

// The front end's one way to a lookup. Every call reads the settings of the window's
// `setting` store at the moment it is made (AI engine, tone, service address, proxy) and goes,
// in one straight line:
//   settings applied → LookupQuery → "[API] REQUEST …" logged → service.fetch → parse once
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

    // One lookup, parsed once. Fails with the service's typed error (transport, timeout, HTTP
    // status, engine failure …) or BadBody with the parser's message; error.message() is the
    // text users read ("Error: request: …", "Error: <parser message>").
    QCoro::Task<ServiceResult<LookupResult>> request(QString text, LookupOptions options);
    // The same lookup, answering with the body as the service gave it (not parsed).
    QCoro::Task<ServiceResult<QString>> requestBody(QString text, LookupOptions options);

    // "zh" when `query` holds a CJK unified ideograph of any block (containsHan, the rule the
    // engine uses too), else "en".
    static QString detect(const QString &query);

    // The query `request` sends for `text` with the current settings.
    LookupQuery queryFor(const QString &text, const LookupOptions &options) const;
    // What the console log names for it: the URL for HTTP, "builtin:/…" for the built-in one.
    QString urlFor(const QString &text, const LookupOptions &options) const;

    // `base` + "/" + model + "?kind=…&engine=…&tone=…&query=…", each value encoded.
    static QString buildUrl(const QString &base, const LookupOptions &options, const QString &tone,
                            const QString &text);
    // UTF-8 bytes of `value`, each byte other than A-Z a-z 0-9 - _ . ! ~ * ' ( ) as "%XX".
    static QByteArray encodeComponent(const QString &value);
    // `url` as the log shows it: an access token never appears. The path segments before
    // "/api/v1" (where a server's token goes), a password and query values other than the
    // lookup's own become "***".
    static QString maskedForLog(const QString &url);

    // Reads a response body as a lookup answer; fails with BadBody and the parser's message.
    static ServiceResult<LookupResult> parse(const QByteArray &body);
    static ServiceResult<LookupResult> parse(const QString &body) { return parse(body.toUtf8()); }

private:
    // The user's HTTP service, or null when the built-in one answers.
    std::unique_ptr<LookupService> httpService() const;

    HostChannel &m_host;
    const SettingStore &m_settings;
    LookupService *m_builtIn;
};

} // namespace wl
