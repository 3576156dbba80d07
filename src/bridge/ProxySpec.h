#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QString>

namespace wl {

// An explicit proxy for one relayed request, read from the caller's `proxy` text.
struct ProxySpec {
    QString scheme;   // "http", "https", "socks5" or "socks5h" (lower case)
    QString host;     // without brackets, also for IPv6 literals
    int port = 0;     // the scheme's usual port when the text names none
    QString user;     // percent-decoded; empty: no credentials
    QString password; // percent-decoded

    // Reads `text`: a URL whose scheme is one of the four above, or a bare host[:port]
    // (with optional user:password@), which is read as an http proxy. Anything else —
    // another scheme, no host, a bad port — is an error; the message never repeats the
    // credentials.
    static Result<ProxySpec> parse(const QString &text);

    // "scheme://host:port" without credentials, as libcurl takes it.
    QByteArray address() const;
};

} // namespace wl
