/*
 * Carries a lookup from the caller to whichever service the current settings select.
 * withSettings() first puts the tone and AI choice into the request, then httpService() picks the
 * HTTP service or leaves the built-in one, and the masked description is logged before the fetch
 * starts. Settings are read again on each call, so a change applies from the next lookup. The
 * fallback address is the one piece of state that all clients share.
 */
#include "assistant/LookupClient.h"

#include "assistant/HostChannel.h"
#include "assistant/HttpLookupService.h"
#include "assistant/SettingStore.h"
#include "core/ChineseScript.h"

namespace wl {

namespace {

// Returns a reference to a static set up on first use, so the setter writes the same string that
// later lookups read.
QString &defaultBase()
{
    static QString base = LookupClient::fallbackBaseUrl;
    return base;
}

} // namespace

LookupClient::LookupClient(HostChannel &host, const SettingStore &settings, LookupService *builtIn)
    : m_host(host)
    , m_settings(settings)
    , m_builtIn(builtIn)
{
}

void LookupClient::setDefaultBaseUrl(const QString &url)
{
    defaultBase() = url;
}

QString LookupClient::defaultBaseUrl()
{
    return defaultBase();
}

QByteArray LookupClient::encodeComponent(const QString &value)
{
    return HttpLookupService::encodeComponent(value);
}

QString LookupClient::maskedForLog(const QString &url)
{
    static const QString mask = QStringLiteral("***");
    const qsizetype schemeEnd = url.indexOf(QLatin1String("://"));
    if (schemeEnd < 0)
        return url; // "builtin:…": nothing secret in it
    const qsizetype authorityStart = schemeEnd + 3;
    qsizetype pathStart = url.indexOf(u'/', authorityStart);
    const qsizetype queryStart = url.indexOf(u'?', authorityStart);
    if (pathStart < 0 || (queryStart >= 0 && queryStart < pathStart))
        pathStart = queryStart < 0 ? url.size() : queryStart;
    QString authority = url.mid(authorityStart, pathStart - authorityStart);
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0) {
        // With a colon the user name stays and the rest up to the "@" is masked; without one the
        // whole part before the "@" is.
        const qsizetype colon = authority.left(at).indexOf(u':');
        authority = colon < 0 ? mask + authority.mid(at) : authority.left(colon + 1) + mask + authority.mid(at);
    }
    const qsizetype pathEnd = queryStart < 0 ? url.size() : queryStart;
    QStringList segments = url.mid(pathStart, pathEnd - pathStart).split(u'/');
    qsizetype api = -1;
    // Searches from the end, so the last "api/v1" pair counts and an earlier one is masked with
    // the prefix. Starting at size - 2 keeps i + 1 in range.
    for (qsizetype i = segments.size() - 2; i >= 0; --i) {
        if (segments.at(i) == u"api" && segments.at(i + 1) == u"v1") {
            api = i;
            break;
        }
    }
    for (qsizetype i = 0; i < api; ++i) {
        if (!segments.at(i).isEmpty())
            segments[i] = mask;
    }
    QString out = url.left(authorityStart) + authority + segments.join(u'/');
    if (queryStart >= 0) {
        static const QStringList own{QStringLiteral("kind"), QStringLiteral("engine"), QStringLiteral("tone"),
                                     QStringLiteral("query")};
        QStringList pairs = url.mid(queryStart + 1).split(u'&');
        for (QString &pair : pairs) {
            const qsizetype eq = pair.indexOf(u'=');
            if (eq >= 0 && !own.contains(pair.left(eq)))
                pair = pair.left(eq + 1) + mask;
        }
        out += u'?' + pairs.join(u'&');
    }
    return out;
}

// The tone from the settings replaces the request's own, while the AI setting can only switch AI
// on: a request that already asks for AI keeps it.
ServiceResult<LookupRequest> LookupClient::withSettings(LookupRequest request) const
{
    const QString toneName = m_settings.toneStyle();
    const std::optional<LookupTone> tone = lookupToneFromName(toneName);
    if (!tone) {
        // The names the HTTP interface would refuse, with its text.
        return failWith(ServiceError::Kind::BadRequest,
                        lookupRequestFromNames(u"translation", u"prefix", u"", toneName).error(), 400);
    }
    request.tone = *tone;
    if (m_settings.defaultUseAI())
        request.ai = true;
    return request;
}

std::unique_ptr<LookupService> LookupClient::httpService() const
{
    QString base = m_settings.serviceURL().trimmed();
    // Null is returned only when a built-in service exists, and urlFor() and request() rely on
    // this when they fall back to m_builtIn without a check.
    if (base.isEmpty()) {
        if (m_builtIn)
            return nullptr;
        base = defaultBaseUrl();
    }
    // The proxy of the settings page applies when it is switched on and names an address.
    QString proxy;
    if (m_settings.proxyEnabled() && !m_settings.proxyURL().trimmed().isEmpty())
        proxy = m_settings.proxyURL().trimmed();
    return std::make_unique<HttpLookupService>(m_host, base, proxy);
}

QString LookupClient::urlFor(const LookupRequest &request) const
{
    // An unknown tone name gives an empty string here, where request() fails with BadRequest.
    const ServiceResult<LookupRequest> applied = withSettings(request);
    if (!applied)
        return QString();
    const std::unique_ptr<LookupService> http = httpService();
    return (http ? http.get() : m_builtIn)->describe(*applied);
}

QCoro::Task<ServiceResult<LookupAnswer>> LookupClient::request(LookupRequest request, QByteArray *received)
{
    ServiceResult<LookupRequest> applied = withSettings(std::move(request));
    if (!applied)
        co_return failWith(applied.error());
    // Held in the coroutine's frame, so the service lives until the awaited fetch has finished.
    const std::unique_ptr<LookupService> http = httpService();
    LookupService &service = http ? *http : *m_builtIn;
    m_host.log(QStringLiteral("[API] REQUEST ") + maskedForLog(service.describe(*applied)));
    co_return co_await service.fetch(std::move(*applied), received);
}

QString LookupClient::detect(const QString &query)
{
    // One Han character is enough: "abc 中" gives "zh", and text without any gives "en", whatever
    // its language.
    return containsHan(query) ? QStringLiteral("zh") : QStringLiteral("en");
}

} // namespace wl
