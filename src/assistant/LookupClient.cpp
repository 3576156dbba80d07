#include "assistant/LookupClient.h"

#include "assistant/HostChannel.h"
#include "assistant/SettingStore.h"
#include "core/ChineseScript.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace wl {

namespace {

QString &defaultBase()
{
    static QString base = LookupClient::fallbackBaseUrl;
    return base;
}

bool unreserved(char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '-': case '_': case '.': case '!': case '~': case '*': case '\'': case '(': case ')':
        return true;
    default:
        return false;
    }
}

} // namespace

LookupClient::LookupClient(HostChannel &host, const SettingStore &settings)
    : m_host(host)
    , m_settings(settings)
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

QString LookupClient::baseUrl() const
{
    QString base = m_settings.serviceURL().trimmed();
    if (base.isEmpty())
        base = defaultBaseUrl();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QByteArray LookupClient::encodeComponent(const QString &value)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = value.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        if (unreserved(c)) {
            out.append(c);
        } else {
            const auto b = static_cast<unsigned char>(c);
            out.append('%');
            out.append(hex[b >> 4]);
            out.append(hex[b & 0xF]);
        }
    }
    return out;
}

QString LookupClient::buildUrl(const QString &base, const LookupOptions &options, const QString &tone,
                               const QString &text)
{
    // Model, kind, engine and tone come from fixed vocabularies, which encoding leaves as they
    // are; encoding them anyway keeps a hand-edited tone from adding parameters.
    QString url = base;
    url += QLatin1Char('/') + QString::fromLatin1(encodeComponent(options.model));
    url += QStringLiteral("?kind=") + QString::fromLatin1(encodeComponent(options.kind));
    url += QStringLiteral("&engine=") + QString::fromLatin1(encodeComponent(options.engine));
    url += QStringLiteral("&tone=") + QString::fromLatin1(encodeComponent(tone));
    url += QStringLiteral("&query=") + QString::fromLatin1(encodeComponent(text));
    return url;
}

QString LookupClient::urlFor(const QString &text, const LookupOptions &options) const
{
    LookupOptions effective = options;
    if (m_settings.defaultUseAI())
        effective.engine = QStringLiteral("ai");
    return buildUrl(baseUrl(), effective, m_settings.toneStyle(), text);
}

ServiceResult<LookupResult> LookupClient::parse(const QString &body)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &err);
    if (err.error == QJsonParseError::NoError)
        return LookupResult(doc.object()); // an array answer has none of the fields
    // A bare JSON value ("null", "42", "\"x\"") is valid JSON that carries no field either.
    QJsonParseError wrappedErr{};
    const QJsonDocument wrapped = QJsonDocument::fromJson(QByteArray("[") + body.toUtf8() + QByteArray("]"), &wrappedErr);
    if (wrappedErr.error == QJsonParseError::NoError && wrapped.array().size() == 1)
        return LookupResult{};
    return failWith(ServiceError::Kind::BadBody, QStringLiteral("%1 at offset %2").arg(err.errorString()).arg(err.offset));
}

QCoro::Task<ServiceResult<LookupResult>> LookupClient::request(QString text, LookupOptions options)
{
    const ServiceResult<QString> body = co_await requestBody(text, options);
    if (!body)
        co_return failWith(body.error());
    co_return parse(*body);
}

QCoro::Task<ServiceResult<QString>> LookupClient::requestBody(QString text, LookupOptions options)
{
    const QString url = urlFor(text, options);
    m_host.log(QStringLiteral("[API] REQUEST ") + url);

    // The proxy of the settings page applies when it is switched on and names an address.
    QString proxy;
    if (m_settings.proxyEnabled() && !m_settings.proxyURL().trimmed().isEmpty())
        proxy = m_settings.proxyURL().trimmed();

    const QJsonObject args{
        {QStringLiteral("url"), url},
        {QStringLiteral("method"), QStringLiteral("GET")},
        {QStringLiteral("body"), QStringLiteral("")},
        {QStringLiteral("headers"), QJsonObject{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}}},
        {QStringLiteral("proxy"), proxy},
    };
    co_return co_await m_host.request(args);
}

QString LookupClient::detect(const QString &query)
{
    return containsHan(query) ? QStringLiteral("zh") : QStringLiteral("en");
}

} // namespace wl
