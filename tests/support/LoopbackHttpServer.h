#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

namespace wl::test {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// One HTTP request as it arrived on the wire.
struct SeenRequest {
    int connection = 0; // index into LoopbackHttpServer::connections()
    QHostAddress peer;
    QByteArray method;
    QByteArray target;  // request target as sent: "/path?q" or an absolute URL (proxy form)
    HeaderList headers; // in arrival order, names spelled as sent
    QByteArray body;
    QByteArray head; // request line and header lines, raw

    // First value of header `name` (compared case-insensitively); null when absent.
    QByteArray header(QByteArrayView name) const;
    int headerCount(QByteArrayView name) const;
};

// One TCP connection the server accepted, with every byte it received.
struct SeenConnection {
    QHostAddress peer;
    QByteArray raw;
};

// What the server answers to one request.
struct CannedReply {
    int status = 200;
    HeaderList headers; // Content-Length and "Connection: close" are added
    QByteArray body;
    int delayMs = 0;       // answer after this long, without holding up other connections
    bool silent = false;   // read the request and never answer
    bool unframed = false; // no Content-Length: the body ends where the connection closes
};

// A small HTTP/1.1 server on a loopback address, on its own thread, that records what it
// receives and answers through a handler. By default it closes each connection after one
// answer; with keep-alive on it offers the connection for further requests. A connection
// whose first byte cannot start an HTTP request (a TLS handshake) is recorded and closed.
// Thread: the handler runs on the server thread; every other member may be called from any
// thread.
class LoopbackHttpServer
{
public:
    using Handler = std::function<CannedReply(const SeenRequest &)>;

    explicit LoopbackHttpServer(Handler handler = {},
                                const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer &) = delete;
    LoopbackHttpServer &operator=(const LoopbackHttpServer &) = delete;

    quint16 port() const;
    // "http://127.0.0.1:<port>" followed by `path`.
    QString url(const QString &path = QStringLiteral("/")) const;

    void setHandler(Handler handler);
    void setKeepAlive(bool on);
    QList<SeenRequest> requests() const;
    QList<SeenConnection> connections() const;
    void clear();

    // Waits (without an event loop of the caller) until at least `count` requests or
    // connections have arrived.
    bool waitForRequests(int count, int timeoutMs = 5000) const;
    bool waitForConnections(int count, int timeoutMs = 5000) const;

private:
    class Worker;
    struct State;
    std::shared_ptr<State> m_state;
    std::unique_ptr<class QThread> m_thread;
    Worker *m_worker = nullptr;
    quint16 m_port = 0;
    QHostAddress m_address;
};

} // namespace wl::test
