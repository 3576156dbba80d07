/*
 * Turns a lookup request into a GET address, has the host fetch it and parses the body that comes
 * back. describe() and fetch() build the address from the same stored base with buildUrl(), so
 * what is described is what is sent. A failure from the host is passed on as it came; BadBody
 * arises only once a body has arrived.
 */
#include "assistant/HttpLookupService.h"

#include "assistant/HostChannel.h"

#include <QJsonObject>

namespace wl {

namespace {

// Compares explicit ASCII ranges, so the locale plays no part and UTF-8 bytes from 0x80 up,
// negative where char is signed, match nothing.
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
            // A negative char would index before the start of `hex`. "é" is the bytes C3 A9 and
            // becomes "%C3%A9".
            const auto b = static_cast<unsigned char>(c);
            out.append('%');
            out.append(hex[b >> 4]);
            out.append(hex[b & 0xF]);
        }
    }
    return out;
}

QString HttpLookupService::buildUrl(const QString &base, const LookupRequest &request)
{
    // Model, kind, engine and tone are names of fixed vocabularies, which need no encoding.
    QString url = base;
    url += QLatin1Char('/') + lookupModelName(request.model);
    url += QStringLiteral("?kind=") + lookupKindName(request.kind);
    // Without AI the parameter stays in the address with an empty value.
    url += QStringLiteral("&engine=") + (request.ai ? QStringLiteral("ai") : QString());
    url += QStringLiteral("&tone=") + lookupToneName(request.tone);
    url += QStringLiteral("&query=") + QString::fromLatin1(encodeComponent(request.text));
    return url;
}

QString HttpLookupService::describe(const LookupRequest &request) const
{
    return buildUrl(m_base, request);
}

ServiceResult<LookupAnswer> HttpLookupService::parse(const QByteArray &body)
{
    auto answer = lookupAnswerFromJson(body);
    if (!answer)
        return failWith(ServiceError::Kind::BadBody, answer.error());
    return std::move(*answer);
}

QCoro::Task<ServiceResult<LookupAnswer>> HttpLookupService::fetch(LookupRequest request, QByteArray *received)
{
    const QJsonObject args{
        {QStringLiteral("url"), buildUrl(m_base, request)},
        {QStringLiteral("method"), QStringLiteral("GET")},
        {QStringLiteral("body"), QStringLiteral("")},
        {QStringLiteral("headers"), QJsonObject{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}}},
        {QStringLiteral("proxy"), m_proxy},
    };
    const ServiceResult<QString> body = co_await m_host.request(args);
    if (!body)
        co_return failWith(body.error());
    const QByteArray utf8 = body->toUtf8();
    // Filled before parsing, so the caller has the body even when parse() fails; a failed request
    // leaves it untouched.
    if (received)
        *received = utf8;
    co_return parse(utf8);
}

} // namespace wl
