#pragma once

#include "assistant/LookupResult.h"
#include "core/ServiceError.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

namespace wl {

class HostChannel;
class SettingStore;

// What to ask the lookup service for.
struct LookupOptions {
    QString engine;                                  // "ai" or empty
    QString model = QStringLiteral("translation");   // "translation" or "polish"
    QString kind = QStringLiteral("prefix");         // "prefix", "suggestion", "form", "antonym", "example"
};

// The front end's one way to the lookup service, through the host command `request`. It keeps
// no state: every call reads the settings (AI engine, tone, proxy, service address) of the
// window's `setting` store at the moment it is made.
// Thread: the front end's (UI) thread. Calls are independent; any number may be in flight, and
// their answers come back in any order (the query stores drop the stale ones).
class LookupClient
{
public:
    // Address of the service the application carries itself; used when the user has not
    // chosen another one ("setting.service.url").
    static inline const QString fallbackBaseUrl = QStringLiteral("http://127.0.0.1:8787/api/v1");

    // `host` and `settings` must outlive the client.
    LookupClient(HostChannel &host, const SettingStore &settings);

    // Sets the service address every client uses when the user has chosen none. Called once at
    // start-up, before any front end looks anything up (UI thread).
    static void setDefaultBaseUrl(const QString &url);
    static QString defaultBaseUrl();

    // One lookup: builds the URL, logs "[API] REQUEST <url>", sends it through the host and
    // parses the body. Fails with the relay's error (transport, timeout, HTTP status …) or
    // BadBody with the parser's message; error.message() is the text users read
    // ("Error: request: …", "Error: <parser message>").
    QCoro::Task<ServiceResult<LookupResult>> request(QString text, LookupOptions options);
    // The same lookup, answering with the response body as the service sent it (the body is
    // not parsed).
    QCoro::Task<ServiceResult<QString>> requestBody(QString text, LookupOptions options);

    // "zh" when `query` holds a CJK unified ideograph of any block (containsHan, the rule the
    // engine uses too), else "en".
    static QString detect(const QString &query);

    // The URL `request` sends for `text` with the current settings.
    QString urlFor(const QString &text, const LookupOptions &options) const;

    // `base` + "/" + model + "?kind=…&engine=…&tone=…&query=…", each value encoded.
    static QString buildUrl(const QString &base, const LookupOptions &options, const QString &tone,
                            const QString &text);

    // UTF-8 bytes of `value`, each byte other than A-Z a-z 0-9 - _ . ! ~ * ' ( ) as "%XX".
    static QByteArray encodeComponent(const QString &value);

    // Reads a response body as a lookup answer; fails with BadBody and the parser's message.
    static ServiceResult<LookupResult> parse(const QString &body);

private:
    QString baseUrl() const;

    HostChannel &m_host;
    const SettingStore &m_settings;
};

} // namespace wl
