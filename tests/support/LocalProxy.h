#pragma once

#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace wl::test {

// Removes every proxy variable libcurl reads (http_proxy, https_proxy, all_proxy,
// no_proxy, in both spellings) from this process's environment.
void clearProxyEnvironment();

// A real proxy server on a free loopback port, run in the foreground for one test fixture.
// Outgoing connections leave from `outgoing` (another 127.x.y.z address), so a loopback
// server can tell proxied requests from direct ones by their peer address.
// Thread: create, use and destroy on one thread.
class LocalProxy
{
public:
    enum class Kind {
        Tinyproxy, // http proxy (plain requests and CONNECT tunnels)
        Microsocks // socks5 server (also serves socks5h)
    };

    // Null when the binary is missing or the proxy never started listening; see error().
    static std::unique_ptr<LocalProxy> start(Kind kind, const QHostAddress &outgoing, QString *error = nullptr);
    ~LocalProxy();

    quint16 port() const { return m_port; }
    QHostAddress outgoing() const { return m_outgoing; }
    // Everything the proxy wrote so far (tinyproxy logs each request and CONNECT).
    QString log();

private:
    LocalProxy() = default;
    bool launch(Kind kind, QString *error);

    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_log;
    quint16 m_port = 0;
    QHostAddress m_outgoing;
};

} // namespace wl::test
