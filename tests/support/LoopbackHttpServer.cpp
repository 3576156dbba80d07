/*
 * Serves canned HTTP replies on a thread of its own and records the connections and requests it
 * sees. The Worker lives on that thread and owns the sockets, while the public methods are called
 * from the test's side. Both sides meet in State, whose mutex guards its fields and whose
 * condition is woken for each new connection and parsed request. Bytes collect in a buffer per
 * connection, parseRequest() cuts whole requests off its front, the handler picks the reply, and a
 * timer may send it later.
 */
#include "support/LoopbackHttpServer.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

#include <cctype>

namespace wl::test {

QByteArray SeenRequest::header(QByteArrayView name) const
{
    for (const auto &[n, v] : headers) {
        // The first match wins. A header present but empty gives a non-null empty array, so a null
        // result means absent.
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v.isNull() ? QByteArray("") : v;
    }
    return {};
}

int SeenRequest::headerCount(QByteArrayView name) const
{
    int n = 0;
    for (const auto &h : headers)
        n += h.first.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    return n;
}

struct LoopbackHttpServer::State {
    mutable QMutex mutex;
    mutable QWaitCondition changed;
    Handler handler;
    QList<SeenRequest> requests;
    QList<SeenConnection> connections;
    int generation = 0; // bumped by clear(); older connections stop recording
    bool keepAlive = false;
};

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Parses one complete request from the start of `buf`; returns the bytes it took, or 0
// while more bytes are needed.
qsizetype parseRequest(const QByteArray &buf, SeenRequest &out)
{
    const qsizetype end = buf.indexOf("\r\n\r\n");
    if (end < 0)
        return 0;
    const QByteArray head = buf.left(end);
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    out.method = first.value(0);
    out.target = first.value(1);
    out.head = head;
    out.headers.clear();
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon);
        const QByteArray value = line.mid(colon + 1).trimmed();
        out.headers.append({name, value});
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
    }
    // Without Content-Length the body counts as empty. For "POST / HTTP/1.1", "Content-Length: 2"
    // and the body "ok", `end` is 34, so 40 bytes are needed and taken.
    if (buf.size() < end + 4 + length)
        return 0;
    out.body = buf.mid(end + 4, length);
    return end + 4 + length;
}

} // namespace

class LoopbackHttpServer::Worker : public QObject
{
public:
    explicit Worker(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }

    // Runs on the server thread.
    quint16 listen(const QHostAddress &address)
    {
        // Created here and not in the constructor, which runs on the caller's thread: a socket
        // must live on the thread whose event loop serves it.
        m_server = new QTcpServer(this);
        m_server->setListenBacklogSize(512);
        m_server->setMaxPendingConnections(512);
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this] { acceptAll(); });
        if (!m_server->listen(address, 0))
            return 0;
        return m_server->serverPort();
    }

    void stop()
    {
        // Must run on the server thread, where the sockets live. Replies still waiting on a timer
        // go with their socket.
        delete m_server; // closes the sockets, its children
        m_server = nullptr;
    }

private:
    void acceptAll()
    {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            int index;
            int generation;
            {
                QMutexLocker lock(&m_state->mutex);
                // Taken under the same lock as the append, so `index` is this connection's place
                // in the list as long as the generation holds.
                generation = m_state->generation;
                index = int(m_state->connections.size());
                m_state->connections.append({socket->peerAddress(), {}});
                m_state->changed.wakeAll();
            }
            auto buffer = std::make_shared<QByteArray>();
            auto closing = std::make_shared<bool>(false); // no more requests on this connection
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [this, socket, index, generation, buffer, closing] {
                                 const QByteArray bytes = socket->readAll();
                                 buffer->append(bytes);
                                 {
                                     QMutexLocker lock(&m_state->mutex);
                                     // After clear() `index` may name another connection or none.
                                     // A connection opened at generation 0 therefore stops
                                     // recording once the count is 1, though its requests are
                                     // still answered.
                                     if (generation == m_state->generation)
                                         m_state->connections[index].raw.append(bytes);
                                 }
                                 if (!buffer->isEmpty() && !std::isalpha(static_cast<unsigned char>(buffer->at(0)))) {
                                     socket->disconnectFromHost(); // not HTTP (a TLS handshake, say): recorded, refused
                                     return;
                                 }
                                 // One read can bring part of a request or several. Incomplete
                                 // bytes stay in `buffer` for the next read, and without
                                 // keep-alive only the first request is served.
                                 while (!*closing) {
                                     SeenRequest req;
                                     const qsizetype used = parseRequest(*buffer, req);
                                     if (used == 0)
                                         return;
                                     buffer->remove(0, used);
                                     req.connection = index;
                                     req.peer = socket->peerAddress();
                                     Handler handler;
                                     bool keepAlive;
                                     {
                                         QMutexLocker lock(&m_state->mutex);
                                         if (generation == m_state->generation)
                                             m_state->requests.append(req);
                                         // Copied so that it runs without the lock: it may then
                                         // call requests() or setHandler() without deadlock. It
                                         // runs on the server thread, so a slow one holds up every
                                         // connection.
                                         handler = m_state->handler;
                                         keepAlive = m_state->keepAlive;
                                         // The request is recorded before it is answered, so
                                         // waitForRequests() can return before the reply is sent.
                                         m_state->changed.wakeAll();
                                     }
                                     const CannedReply reply = handler ? handler(req) : CannedReply{200, {}, "ok"};
                                     *closing = !keepAlive;
                                     // No answer, and the connection stays open, so the client
                                     // waits until it gives up or the server stops. Bytes it still
                                     // sends are recorded but not parsed.
                                     if (reply.silent) {
                                         *closing = true;
                                         return;
                                     }
                                     const bool head = req.method == "HEAD";
                                     // Captures by value, since a delayed reply is sent after this
                                     // turn of the loop has ended.
                                     auto send = [socket, reply, head, keepAlive] {
                                         QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
                                             + reasonPhrase(reply.status) + "\r\n";
                                         for (const auto &[n, v] : reply.headers)
                                             out += n + ": " + v + "\r\n";
                                         // An unframed reply carries no length, so only closing
                                         // the connection can mark the end of its body; keep-alive
                                         // doesn't apply to it.
                                         if (!reply.unframed)
                                             out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
                                         out += keepAlive && !reply.unframed ? "\r\n" : "Connection: close\r\n\r\n";
                                         if (!head)
                                             out += reply.body;
                                         socket->write(out);
                                         if (!keepAlive || reply.unframed)
                                             socket->disconnectFromHost();
                                     };
                                     // With the socket as context, the timer is dropped if the
                                     // socket is destroyed first.
                                     if (reply.delayMs > 0)
                                         QTimer::singleShot(reply.delayMs, socket, send);
                                     else
                                         send();
                                 }
                             });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    std::shared_ptr<State> m_state;
    QTcpServer *m_server = nullptr;
};

LoopbackHttpServer::LoopbackHttpServer(Handler handler, const QHostAddress &address)
    : m_state(std::make_shared<State>())
    , m_thread(std::make_unique<QThread>())
    , m_address(address)
{
    m_state->handler = std::move(handler);
    m_worker = new Worker(m_state);
    m_worker->moveToThread(m_thread.get());
    m_thread->start();
    // Blocks until the server listens, so port() and url() can be used once the constructor
    // returns; a failed listen leaves port 0.
    QMetaObject::invokeMethod(
        m_worker, [this, address] { m_port = m_worker->listen(address); }, Qt::BlockingQueuedConnection);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The order matters: the sockets are closed on their own thread, then the event loop ends, and
    // only then can the worker be deleted from this one.
    QMetaObject::invokeMethod(
        m_worker, [this] { m_worker->stop(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
}

quint16 LoopbackHttpServer::port() const
{
    return m_port;
}

QString LoopbackHttpServer::url(const QString &path) const
{
    // `path` is appended as is, so it must bring its own leading slash.
    return QStringLiteral("http://%1:%2%3").arg(m_address.toString()).arg(m_port).arg(path);
}

void LoopbackHttpServer::setHandler(Handler handler)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->handler = std::move(handler);
}

void LoopbackHttpServer::setKeepAlive(bool on)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->keepAlive = on;
}

QList<SeenRequest> LoopbackHttpServer::requests() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->requests;
}

QList<SeenConnection> LoopbackHttpServer::connections() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->connections;
}

void LoopbackHttpServer::clear()
{
    QMutexLocker lock(&m_state->mutex);
    m_state->requests.clear();
    m_state->connections.clear();
    ++m_state->generation;
}

bool LoopbackHttpServer::waitForRequests(int count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&m_state->mutex);
    // Counts from the last clear(). `changed` is also woken for new connections, so the count is
    // checked after each wake; the wait frees the mutex meanwhile.
    while (m_state->requests.size() < count) {
        if (!m_state->changed.wait(&m_state->mutex, deadline))
            return m_state->requests.size() >= count;
    }
    return true;
}

bool LoopbackHttpServer::waitForConnections(int count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&m_state->mutex);
    while (m_state->connections.size() < count) {
        // On timeout the count is read once more, in case it was reached at the last moment.
        if (!m_state->changed.wait(&m_state->mutex, deadline))
            return m_state->connections.size() >= count;
    }
    return true;
}

} // namespace wl::test
