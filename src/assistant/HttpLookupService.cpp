#include "assistant/HttpLookupService.h"

#include "assistant/HostChannel.h"

#include <QJsonObject>

namespace wl {

namespace {

bool unreserved(char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '-':
    case '_':
    case '.':
    case '!':
    case '~':
    case '*':
    case '\'':
    case '(':
    case ')': return true;
    default: return false;
    }
}

} // namespace

HttpLookupService::HttpLookupService(HostChannel &host, QString base, QString proxy)
    : m_host(host)
    , m_base(std::move(base))
    , m_proxy(std::move(proxy))
{
    while (m_base.endsWith(QLatin1Char('/')))
        m_base.chop(1);
}

QByteArray HttpLookupService::encodeComponent(const QString &value)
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

QString HttpLookupService::buildUrl(const QString &base, const LookupQuery &query)
{
    // Model, kind, engine and tone come from fixed vocabularies, which encoding leaves as they
    // are; encoding them anyway keeps a hand-edited tone from adding parameters.
    QString url = base;
    url += QLatin1Char('/') + QString::fromLatin1(encodeComponent(query.model));
    url += QStringLiteral("?kind=") + QString::fromLatin1(encodeComponent(query.kind));
    url += QStringLiteral("&engine=") + QString::fromLatin1(encodeComponent(query.engine));
    url += QStringLiteral("&tone=") + QString::fromLatin1(encodeComponent(query.tone));
    url += QStringLiteral("&query=") + QString::fromLatin1(encodeComponent(query.text));
    return url;
}

QString HttpLookupService::describe(const LookupQuery &query) const
{
    return buildUrl(m_base, query);
}

QCoro::Task<ServiceResult<LookupBody>> HttpLookupService::fetch(LookupQuery query)
{
    const QJsonObject args{
        {QStringLiteral("url"), buildUrl(m_base, query)},
        {QStringLiteral("method"), QStringLiteral("GET")},
        {QStringLiteral("body"), QStringLiteral("")},
        {QStringLiteral("headers"), QJsonObject{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}}},
        {QStringLiteral("proxy"), m_proxy},
    };
    const ServiceResult<QString> body = co_await m_host.request(args);
    if (!body)
        co_return failWith(body.error());
    co_return LookupBody{body->toUtf8()};
}

} // namespace wl
