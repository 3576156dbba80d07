#include "bridge/ProxySpec.h"

#include <QUrl>

namespace wl {

namespace {

int defaultPort(const QString &scheme)
{
    if (scheme == QLatin1String("http"))
        return 80;
    if (scheme == QLatin1String("https"))
        return 443;
    return 1080; // socks5, socks5h
}

bool hasHost(const QUrl &url)
{
    return url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty();
}

} // namespace

Result<ProxySpec> ProxySpec::parse(const QString &text)
{
    const QString trimmed = text.trimmed();
    QUrl url(trimmed, QUrl::StrictMode);
    // A value without "://" that does not read as a URL with a host ("host:port",
    // "10.0.0.1:3128", "user:pw@host:port") is taken as an http proxy address. A value
    // that names a scheme must parse as it stands.
    if (!hasHost(url) && !trimmed.contains(QLatin1String("://")))
        url = QUrl(QStringLiteral("http://") + trimmed, QUrl::StrictMode);
    if (!hasHost(url))
        return fail(QStringLiteral("builder error: the proxy address is not a valid URL with a host"));

    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("socks5")
        && scheme != QLatin1String("socks5h"))
        return fail(
            QStringLiteral("builder error: unsupported proxy scheme \"%1\" (use http, https, socks5 or socks5h)")
                .arg(scheme));

    ProxySpec p;
    p.scheme = scheme;
    p.host = url.host(QUrl::FullyEncoded);
    p.port = url.port(defaultPort(scheme));
    if (p.port < 1) // port 0 reads as a port, but nothing listens there
        return fail(QStringLiteral("builder error: the proxy port must be between 1 and 65535"));
    p.user = url.userName(QUrl::FullyDecoded);
    p.password = url.password(QUrl::FullyDecoded);
    return p;
}

QByteArray ProxySpec::address() const
{
    const QByteArray h = host.toUtf8();
    const QByteArray hostPart = h.contains(':') ? '[' + h + ']' : h;
    return scheme.toUtf8() + "://" + hostPart + ':' + QByteArray::number(port);
}

} // namespace wl
