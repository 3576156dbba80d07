#include "server/HttpServer.h"

#include "server/WorkerPool.h"

#include <QHostAddress>

#include <microhttpd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace wl {

namespace {

using Clock = std::chrono::steady_clock;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QByteArray percentDecoded(QByteArrayView in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < in.size() && hexValue(in[i + 1]) >= 0 && hexValue(in[i + 2]) >= 0) {
            out += char(hexValue(in[i + 1]) * 16 + hexValue(in[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QByteArray HttpRequest::path() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QByteArray HttpRequest::query() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? QByteArray() : target.mid(q + 1);
}

QByteArray HttpRequest::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QByteArray HttpRequest::queryValue(QByteArrayView name) const
{
    // Read in place: a router asks for several parameters of every request.
    const qsizetype q = target.indexOf('?');
    if (q < 0)
        return {};
    QByteArrayView rest = QByteArrayView(target).sliced(q + 1);
    for (;;) {
        const qsizetype amp = rest.indexOf('&');
        const QByteArrayView pair = amp < 0 ? rest : rest.first(amp);
        const qsizetype eq = pair.indexOf('=');
        const QByteArrayView key = eq < 0 ? pair : pair.first(eq);
        const bool encoded = key.indexOf('%') >= 0 || key.indexOf('+') >= 0;
        if (encoded ? percentDecoded(key) == name : key == name)
            return eq < 0 ? QByteArray() : percentDecoded(pair.sliced(eq + 1));
        if (amp < 0)
            return {};
        rest = rest.sliced(amp + 1);
    }
}

// One TCP connection. Its request state is reset for each request (requests on a connection
// are handled one after the other). Guarded by its own `mutex`, so that the I/O threads
// answering requests side by side share no lock; `shutDown` by Impl::mutex; `mhd`, `fd` and
// `thread` are fixed. Whoever holds both takes Impl::mutex first.
struct Connection {
    enum Phase { Idle, Headers, Working, Ready, Sent };
    std::mutex mutex;
    MHD_Connection *mhd = nullptr;
    int fd = -1;
    size_t thread = 0; // index of its daemon in Impl::daemons
    Phase phase = Idle;
    QByteArray target;
    HttpReply reply;
    Clock::time_point idleSince;     // phase Idle: since connecting or the last answer
    Clock::time_point requestLineAt; // phase Headers
    bool shutDown = false;
    bool suspended = false; // by the last call of its request, until its work is done
    bool orphaned = false;  // closed while its work ran: the work deletes it
    bool longWait = false;  // its work may wait long: counted in Impl::longWaiting
    // Phase Working: set by whoever answers first (the work, or the server for a client that
    // went away); the work's cancel hook.
    std::shared_ptr<std::atomic<bool>> answered;
    std::function<void()> cancel;
    // Answered by the server itself before the library read the request (too many query
    // parameters); closed from this side at `closeAt`, when the answer had time to go out.
    bool refused = false;
    Clock::time_point closeAt;
};

// The parameters of a request target's query (as the library splits them, at '&').
qsizetype queryParameterCount(QByteArrayView target)
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? 0 : target.sliced(q + 1).count('&') + 1;
}

// Whether the client closed (or reset) a connection whose request waits on its work. A
// suspended connection is not watched by the library, so this is asked of the socket.
bool peerGone(int fd)
{
    char byte = 0;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0)
        return false; // more requests, pipelined
    if (n == 0)
        return true;
    return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
}

// A Host header value naming this machine by a loopback name or address, with or without a
// port: "localhost", "x.localhost", "127.0.0.1", "[::1]".
bool isLoopbackHost(QByteArrayView value)
{
    // What local clients send, told apart without parsing an address.
    for (const QByteArrayView usual : {QByteArrayView("127.0.0.1"), QByteArrayView("localhost")}) {
        if (value.startsWith(usual)) {
            const QByteArrayView port = value.sliced(usual.size());
            if (port.isEmpty()
                || (port.size() > 1 && port[0] == ':' && std::all_of(port.begin() + 1, port.end(), ::isdigit)))
                return true;
        }
    }
    QByteArray host = value.toByteArray().trimmed().toLower();
    if (host.startsWith('[')) {
        const qsizetype close = host.indexOf(']');
        if (close < 0)
            return false;
        const QByteArray rest = host.mid(close + 1);
        if (!rest.isEmpty()
            && !(rest.startsWith(':') && rest.size() > 1 && std::all_of(rest.begin() + 1, rest.end(), ::isdigit)))
            return false;
        const QHostAddress address(QString::fromLatin1(host.mid(1, close - 1)));
        return address.protocol() == QAbstractSocket::IPv6Protocol && address.isLoopback();
    }
    if (const qsizetype colon = host.lastIndexOf(':'); colon >= 0) {
        const QByteArray port = host.mid(colon + 1);
        if (port.isEmpty() || !std::all_of(port.begin(), port.end(), ::isdigit))
            return false;
        host.truncate(colon);
    }
    if (host.endsWith('.'))
        host.chop(1);
    if (host == "localhost" || host.endsWith(".localhost"))
        return !host.startsWith('.');
    if (host.isEmpty() || !std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || ::isdigit(c); }))
        return false;
    const QHostAddress address(QString::fromLatin1(host));
    return address.protocol() == QAbstractSocket::IPv4Protocol && address.isLoopback();
}

// What a task reaches the server through: null once stop() gave up waiting for the task.
struct Gate {
    std::mutex mutex;
    HttpServer::Impl *impl = nullptr;
};

struct HttpServer::Impl {
    Router router;
    ErrorPage errorPage;
    HttpServerLimits limits;
    // One library daemon per I/O thread, each with its own thread and epoll set.
    std::vector<MHD_Daemon *> daemons;
    int port = 0;
    std::unique_ptr<WorkerPool> pool;
    std::shared_ptr<Gate> gate;

    std::mutex mutex;
    std::unordered_set<Connection *> connections;
    // Closed while their work ran: freed by that work's answer, or by stop() once no work
    // can answer any more.
    std::unordered_set<Connection *> orphans;
    std::condition_variable reaperWake;
    std::condition_variable settled; // a request ended or a connection closed
    bool stopping = false;
    std::thread reaper;
    // Connections whose work may wait long, in phase Working: raised under `mutex` (checked
    // against the limit first), lowered by endLongWait().
    std::atomic<int> longWaiting{0};
    // Set by stop() while it waits for answers to go out: requestDone() then wakes it.
    std::atomic<bool> draining{false};
    // Cleared by stop(): no connection is accepted any more. (The server accepts itself
    // rather than stopping the library's accepting with MHD_quiesce_daemon: with epoll and
    // I/O threads of its own, libmicrohttpd 0.9.75 aborts when an I/O thread removes the
    // listening socket from its epoll set at the same moment as the quiescing thread.)
    std::atomic<bool> accepting{false};
    int listenFd = -1;
    int wakeFd = -1; // an eventfd: written by stop() to end acceptLoop()
    std::thread acceptor;
    // Per I/O thread: connections open on it, and those handed to it not yet started there.
    std::vector<size_t> load;
    std::vector<size_t> handedOver;
    bool loopbackOnly = false; // listening on a loopback address: Host must be loopback

    // Phase Working ended for `conn` (conn->mutex held).
    void endLongWait(Connection *conn)
    {
        if (conn->longWait) {
            conn->longWait = false;
            --longWaiting;
        }
    }

    // Accepts connections on the listening socket and hands each to the I/O thread with the
    // fewest, so a few clients connecting at once end up on different threads. (The
    // library's own accepting with a pool of threads takes them in a series on one thread.)
    // At the connection limit, more wait in the listen queue until one closes.
    void acceptLoop()
    {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        while (accepting.load()) {
            {
                std::unique_lock lock(mutex);
                const auto open = [this] {
                    size_t n = 0;
                    for (size_t i = 0; i < load.size(); ++i)
                        n += load[i] + handedOver[i];
                    return n;
                };
                while (accepting.load() && open() >= size_t(std::max(1, limits.maxConnections)))
                    settled.wait_for(lock, std::chrono::milliseconds(50));
            }
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            if (!accepting.load() || (fds[1].revents & POLLIN))
                return;
            if (!(fds[0].revents & POLLIN))
                continue;
            sockaddr_storage peer{};
            socklen_t peerSize = sizeof peer;
            const int fd =
                ::accept4(listenFd, reinterpret_cast<sockaddr *>(&peer), &peerSize, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10)); // until descriptors free up
                continue;
            }
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            size_t target = 0;
            {
                std::lock_guard lock(mutex);
                for (size_t i = 1; i < load.size(); ++i) {
                    if (load[i] + handedOver[i] < load[target] + handedOver[target])
                        target = i;
                }
                ++handedOver[target];
            }
            // The library closes the socket when it fails.
            if (MHD_add_connection(daemons[target], fd, reinterpret_cast<sockaddr *>(&peer), peerSize) != MHD_YES) {
                std::lock_guard lock(mutex);
                if (handedOver[target] > 0)
                    --handedOver[target];
            }
        }
    }

    static Connection *connectionOf(MHD_Connection *c)
    {
        const MHD_ConnectionInfo *info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info ? static_cast<Connection *>(info->socket_context) : nullptr;
    }

    static void notifyConnection(void *cls, MHD_Connection *c, void **socketContext,
                                 MHD_ConnectionNotificationCode code)
    {
        auto *self = static_cast<Impl *>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            auto *conn = new Connection;
            conn->mhd = c;
            if (const MHD_ConnectionInfo *info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD))
                conn->fd = info->connect_fd;
            conn->idleSince = Clock::now();
            *socketContext = conn;
            const MHD_ConnectionInfo *daemonInfo = MHD_get_connection_info(c, MHD_CONNECTION_INFO_DAEMON);
            std::lock_guard lock(self->mutex);
            const auto at =
                std::find(self->daemons.begin(), self->daemons.end(), daemonInfo ? daemonInfo->daemon : nullptr);
            conn->thread = at == self->daemons.end() ? 0 : size_t(at - self->daemons.begin());
            self->connections.insert(conn);
            ++self->load[conn->thread];
            if (self->handedOver[conn->thread] > 0)
                --self->handedOver[conn->thread];
        } else if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
            auto *conn = static_cast<Connection *>(*socketContext);
            if (!conn)
                return;
            // The socket is closed after this returns: the reaper, which shuts sockets down
            // under the same lock, never touches a closed (or reused) descriptor.
            std::function<void()> cancel;
            {
                std::lock_guard lock(self->mutex);
                self->connections.erase(conn);
                --self->load[conn->thread];
                std::unique_lock connLock(conn->mutex);
                if (conn->phase == Connection::Working) {
                    conn->orphaned = true;
                    self->orphans.insert(conn);
                    self->endLongWait(conn);
                    cancel = std::move(conn->cancel);
                    conn->cancel = nullptr;
                } else {
                    connLock.unlock();
                    delete conn;
                }
            }
            self->settled.notify_all();
            if (cancel)
                cancel(); // nobody waits for that work any more
            *socketContext = nullptr;
        }
    }

    static void *requestLine(void *cls, const char *uri, MHD_Connection *c)
    {
        auto *self = static_cast<Impl *>(cls);
        if (Connection *conn = connectionOf(c)) {
            std::lock_guard lock(conn->mutex);
            conn->phase = Connection::Headers;
            conn->target = QByteArray(uri);
            conn->reply = {};
            conn->requestLineAt = Clock::now();
            if (queryParameterCount(conn->target) > self->limits.maxQueryParameters)
                self->refuse(conn, 431);
        }
        return nullptr;
    }

    // Answers `status` on the socket itself and ends the connection (conn->mutex held): for a
    // request the library would run out of memory reading, and then answer nothing.
    void refuse(Connection *conn, int status)
    {
        if (conn->fd < 0 || conn->refused)
            return;
        const HttpReply page = errorPage(status);
        const QByteArray reason = status == 431 ? "Request Header Fields Too Large" : "Error";
        const QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
            + "\r\nContent-Type: " + page.contentType + "\r\nContent-Length: " + QByteArray::number(page.body.size())
            + "\r\nConnection: close\r\n\r\n" + page.body;
        [[maybe_unused]] const ssize_t sent =
            ::send(conn->fd, response.constData(), size_t(response.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(conn->fd, SHUT_WR);
        conn->refused = true;
        // Closing at once, with the rest of the request unread, would reset the connection
        // and could lose the answer on its way.
        conn->closeAt = Clock::now() + std::chrono::milliseconds(500);
    }

    static void requestDone(void *cls, MHD_Connection *c, void **, MHD_RequestTerminationCode)
    {
        auto *self = static_cast<Impl *>(cls);
        if (Connection *conn = connectionOf(c)) {
            std::lock_guard lock(conn->mutex);
            if (conn->phase == Connection::Working)
                return; // ended by an error while its work runs: the connection closes next
            conn->phase = Connection::Idle;
            conn->target.clear();
            conn->reply = {};
            conn->idleSince = Clock::now();
        }
        if (self->draining.load()) {
            // stop() is between looking at the phases and waiting, or waits already.
            std::lock_guard lock(self->mutex);
        }
        self->settled.notify_all();
    }

    static MHD_Result queue(MHD_Connection *c, const HttpReply &reply)
    {
        MHD_Response *response = MHD_create_response_from_buffer(
            size_t(reply.body.size()), const_cast<char *>(reply.body.constData()), MHD_RESPMEM_MUST_COPY);
        if (!response)
            return MHD_NO;
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.constData());
        const MHD_Result queued = MHD_queue_response(c, unsigned(reply.status), response);
        MHD_destroy_response(response);
        return queued;
    }

    // Called at least twice per request: first when its headers are in, last once the
    // request is complete (upload size 0), with calls for body data between. The answer is
    // queued only in the last call: one queued earlier makes the library close the
    // connection afterwards. Work starts in the first call; when it is still running at the
    // last call, the connection is suspended until the work resumes it.
    static MHD_Result access(void *cls, MHD_Connection *c, const char *url, const char *method, const char *,
                             const char *, size_t *uploadSize, void **)
    {
        auto *self = static_cast<Impl *>(cls);
        Connection *conn = connectionOf(c);
        if (!conn)
            return MHD_NO;
        std::unique_lock lock(conn->mutex);
        if (conn->refused)
            return MHD_NO; // answered already
        if (conn->phase == Connection::Headers || conn->phase == Connection::Idle) {
            if (conn->phase == Connection::Idle)
                conn->target = QByteArray(url);
            conn->phase = Connection::Working;
            lock.unlock();
            return self->start(c, conn, method);
        }
        if (*uploadSize) { // a body nobody asked for: read and dropped
            *uploadSize = 0;
            return MHD_YES;
        }
        if (conn->phase == Connection::Ready) {
            conn->phase = Connection::Sent;
            const HttpReply reply = std::move(conn->reply);
            lock.unlock();
            return queue(c, reply);
        }
        if (conn->phase == Connection::Working && !conn->suspended) {
            // Suspended under the lock, so the work cannot resume it before.
            conn->suspended = true;
            MHD_suspend_connection(c);
        }
        return MHD_YES;
    }

    MHD_Result start(MHD_Connection *c, Connection *conn, const char *method)
    {
        HttpRequest request;
        request.method = QByteArray(method);
        {
            std::lock_guard lock(conn->mutex);
            request.target = conn->target;
        }
        if (request.method != "GET" && request.method != "HEAD") {
            // At once, before any body is read: the connection closes after the answer.
            {
                std::lock_guard lock(conn->mutex);
                conn->phase = Connection::Sent;
            }
            return queue(c, errorPage(405));
        }
        if (request.target.size() > limits.maxTargetBytes)
            return answerLater(conn, errorPage(414));
        MHD_get_connection_values_n(
            c, MHD_HEADER_KIND,
            [](void *cls, MHD_ValueKind, const char *key, size_t keySize, const char *value, size_t valueSize) {
                static_cast<HttpRequest *>(cls)->headers.append(
                    {QByteArray(key, qsizetype(keySize)),
                     QByteArray(value ? value : "", qsizetype(value ? valueSize : 0))});
                return MHD_YES;
            },
            &request);
        if (loopbackOnly && !hostIsLoopback(request))
            return answerLater(conn, errorPage(421));
        HttpRoute route;
        try {
            route = router(request);
        } catch (...) {
            return answerLater(conn, errorPage(500));
        }
        if (!route.work)
            return answerLater(conn, route.reply);
        auto answered = std::make_shared<std::atomic<bool>>(false);
        {
            // The count of long work is kept under the server's lock, checked and raised at once.
            std::unique_lock serverLock(mutex, std::defer_lock);
            if (route.mayWaitLong)
                serverLock.lock();
            std::lock_guard lock(conn->mutex);
            if (route.mayWaitLong) {
                if (longWaiting.load() >= std::max(1, limits.maxConnections - limits.reservedConnections)) {
                    conn->reply = errorPage(503);
                    conn->phase = Connection::Ready;
                    return MHD_YES;
                }
                ++longWaiting;
                conn->longWait = true;
            }
            conn->answered = answered;
            conn->cancel = std::move(route.cancel);
        }
        // Runs where the work answers; later calls of a work's `done` do nothing, and so does
        // one after the server answered a client that went away.
        auto finish = [gate = gate, conn, answered](HttpReply reply, int error) {
            if (answered->exchange(true))
                return;
            std::lock_guard gateLock(gate->mutex);
            Impl *self = gate->impl;
            if (!self)
                return; // given up by stop(): the connection was answered there
            std::unique_lock lock(conn->mutex);
            if (conn->orphaned) {
                // Closed: nobody but this answer reaches it any more.
                lock.unlock();
                std::lock_guard serverLock(self->mutex);
                self->orphans.erase(conn);
                delete conn;
                return;
            }
            conn->reply = error ? self->errorPage(error) : std::move(reply);
            conn->phase = Connection::Ready;
            conn->cancel = nullptr;
            self->endLongWait(conn);
            if (conn->suspended) {
                conn->suspended = false;
                MHD_resume_connection(conn->mhd);
            }
        };
        const bool posted = pool->post([finish, work = std::move(route.work)](bool cancelled) {
            if (cancelled)
                return finish({}, 503);
            try {
                work([finish](HttpReply reply) { finish(std::move(reply), 0); });
            } catch (...) {
                finish({}, 500);
            }
        });
        if (!posted)
            return answerLater(conn, errorPage(503));
        return MHD_YES;
    }

    // Keeps `reply` for the last call of the request.
    MHD_Result answerLater(Connection *conn, HttpReply reply)
    {
        std::lock_guard lock(conn->mutex);
        conn->reply = std::move(reply);
        conn->phase = Connection::Ready;
        conn->cancel = nullptr;
        endLongWait(conn);
        return MHD_YES;
    }

    static bool hostIsLoopback(const HttpRequest &request)
    {
        int seen = 0;
        for (const auto &[key, value] : request.headers) {
            if (key.compare("Host", Qt::CaseInsensitive) != 0)
                continue;
            if (++seen > 1 || !isLoopbackHost(value))
                return false;
        }
        return true; // none sent (HTTP/1.0) or one loopback value
    }

    // Closes connections that take too long to send their headers: a client trickling a
    // header line now and then would otherwise hold its connection for ever. Answers (for
    // nobody) the requests whose clients went away while their work runs, which frees their
    // connections, and cancels that work.
    void reap()
    {
        const auto header = std::chrono::seconds(limits.headerSeconds);
        const auto idle = std::chrono::seconds(limits.idleSeconds);
        std::unique_lock lock(mutex);
        std::vector<std::function<void()>> cancels;
        while (!stopping) {
            reaperWake.wait_for(lock, std::chrono::milliseconds(100));
            const auto now = Clock::now();
            for (Connection *conn : connections) {
                std::lock_guard connLock(conn->mutex);
                if (conn->phase == Connection::Working && conn->suspended && !conn->shutDown && conn->fd >= 0
                    && peerGone(conn->fd)) {
                    if (!conn->answered || conn->answered->exchange(true))
                        continue; // the work is answering right now
                    conn->reply = errorPage(503);
                    conn->phase = Connection::Ready;
                    endLongWait(conn);
                    if (conn->cancel)
                        cancels.push_back(std::move(conn->cancel));
                    conn->cancel = nullptr;
                    conn->suspended = false;
                    MHD_resume_connection(conn->mhd);
                    continue;
                }
                const bool late = (conn->phase == Connection::Headers && now - conn->requestLineAt > header)
                    || (conn->phase == Connection::Idle && now - conn->idleSince > header + idle)
                    || (conn->refused && now >= conn->closeAt);
                if (late && !conn->shutDown && conn->fd >= 0) {
                    ::shutdown(conn->fd, SHUT_RDWR);
                    conn->shutDown = true;
                }
            }
            if (!cancels.empty()) {
                lock.unlock();
                for (auto &cancel : cancels)
                    cancel();
                cancels.clear();
                lock.lock();
            }
        }
    }
};

HttpServer::HttpServer(Router router, ErrorPage errorPage, HttpServerLimits limits)
    : d(std::make_unique<Impl>())
{
    d->router = std::move(router);
    d->errorPage = std::move(errorPage);
    d->limits = limits;
}

HttpServer::~HttpServer()
{
    stop();
}

Result<void> HttpServer::listen(const QString &host, int port)
{
    if (!d->daemons.empty())
        return fail(QStringLiteral("the server is already listening"));
    const QHostAddress address(host == u"localhost" ? QStringLiteral("127.0.0.1") : host);
    if (address.isNull())
        return fail(QStringLiteral("%1 is not an IP address").arg(host));
    sockaddr_storage storage{};
    socklen_t storageSize = sizeof(sockaddr_in);
    unsigned int flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ITC
        | MHD_USE_NO_LISTEN_SOCKET;
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto *a6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        a6->sin6_family = AF_INET6;
        a6->sin6_port = htons(uint16_t(port));
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&a6->sin6_addr, bytes.c, 16);
        storageSize = sizeof(sockaddr_in6);
        flags |= MHD_USE_IPv6;
    } else {
        auto *a4 = reinterpret_cast<sockaddr_in *>(&storage);
        a4->sin_family = AF_INET;
        a4->sin_port = htons(uint16_t(port));
        a4->sin_addr.s_addr = htonl(address.toIPv4Address());
    }
    const int listenFd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd < 0)
        return fail(QStringLiteral("cannot listen on %1 port %2: %3")
                        .arg(host)
                        .arg(port)
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
    int one = 1;
    ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (storage.ss_family == AF_INET6)
        ::setsockopt(listenFd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    if (::bind(listenFd, reinterpret_cast<sockaddr *>(&storage), storageSize) != 0 || ::listen(listenFd, 511) != 0) {
        const int error = errno;
        ::close(listenFd);
        return fail(QStringLiteral("cannot listen on %1 port %2: %3")
                        .arg(host)
                        .arg(port)
                        .arg(QString::fromLocal8Bit(std::strerror(error))));
    }
    sockaddr_storage bound{};
    socklen_t boundSize = sizeof bound;
    ::getsockname(listenFd, reinterpret_cast<sockaddr *>(&bound), &boundSize);
    const int boundPort = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port)
                                                      : ntohs(reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
    d->stopping = false;
    d->longWaiting = 0;
    d->draining = false;
    d->loopbackOnly = address.isLoopback();
    d->pool = std::make_unique<WorkerPool>(d->limits.workers, d->limits.maxQueued);
    d->gate = std::make_shared<Gate>();
    d->gate->impl = d.get();
    Impl *self = d.get();
    const size_t threads = size_t(std::max(1, d->limits.ioThreads));
    d->load.assign(threads, 0);
    d->handedOver.assign(threads, 0);
    bool started = true;
    for (size_t i = 0; i < threads && started; ++i) {
        // Each takes up to the whole limit, which acceptLoop() keeps for all of them together.
        MHD_Daemon *daemon = MHD_start_daemon(
            flags, 0, nullptr, nullptr, &Impl::access, self, MHD_OPTION_CONNECTION_LIMIT,
            unsigned(std::max(1, d->limits.maxConnections) + 1), MHD_OPTION_CONNECTION_MEMORY_LIMIT,
            d->limits.memoryPerConnection, MHD_OPTION_CONNECTION_TIMEOUT, unsigned(d->limits.idleSeconds),
            MHD_OPTION_NOTIFY_CONNECTION, &Impl::notifyConnection, self, MHD_OPTION_URI_LOG_CALLBACK,
            &Impl::requestLine, self, MHD_OPTION_NOTIFY_COMPLETED, &Impl::requestDone, self, MHD_OPTION_END);
        if (daemon) {
            std::lock_guard lock(d->mutex); // notifyConnection() reads the list
            d->daemons.push_back(daemon);
        }
        started = daemon != nullptr;
    }
    d->wakeFd = started ? ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1;
    if (!started || d->wakeFd < 0) {
        for (MHD_Daemon *daemon : d->daemons)
            MHD_stop_daemon(daemon);
        d->daemons.clear();
        ::close(listenFd);
        d->pool.reset();
        return fail(QStringLiteral("cannot listen on %1 port %2").arg(host).arg(port));
    }
    d->listenFd = listenFd;
    d->port = boundPort;
    d->accepting = true;
    d->acceptor = std::thread([self] { self->acceptLoop(); });
    d->reaper = std::thread([self] { self->reap(); });
    return {};
}

int HttpServer::port() const
{
    return d->port;
}

void HttpServer::stop()
{
    if (d->daemons.empty())
        return;
    d->accepting = false;
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(d->wakeFd, &one, sizeof one);
    }
    if (d->acceptor.joinable())
        d->acceptor.join();
    ::close(d->listenFd); // clients still in the listen queue are refused
    ::close(d->wakeFd);
    d->listenFd = d->wakeFd = -1;
    // Every suspended connection is resumed before the daemon stops: by its work, or here
    // with 503 for work that does not end in time (an AI call waiting on its provider).
    d->pool->stop(std::chrono::milliseconds(1200));
    {
        std::lock_guard gateLock(d->gate->mutex);
        d->gate->impl = nullptr;
    }
    std::vector<std::function<void()>> cancels;
    {
        std::lock_guard lock(d->mutex);
        for (Connection *conn : d->connections) {
            std::lock_guard connLock(conn->mutex);
            if (conn->phase != Connection::Working)
                continue;
            conn->reply = d->errorPage(503);
            conn->phase = Connection::Ready;
            d->endLongWait(conn);
            if (conn->cancel)
                cancels.push_back(std::move(conn->cancel));
            conn->cancel = nullptr;
            if (conn->suspended) {
                conn->suspended = false;
                MHD_resume_connection(conn->mhd);
            }
        }
    }
    for (auto &cancel : cancels)
        cancel(); // the work given up may stop waiting too
    {
        // Answers made by then go out, unless their clients do not read them in time.
        d->draining = true;
        std::unique_lock lock(d->mutex);
        d->settled.wait_for(lock, std::chrono::milliseconds(400), [this] {
            for (Connection *conn : d->connections) {
                std::lock_guard connLock(conn->mutex);
                if (conn->phase != Connection::Idle && conn->phase != Connection::Headers)
                    return false;
            }
            return true;
        });
        // Then every connection left is closed from this side, and the I/O loop ends each one
        // as it ends a connection whose client went away. The library's own shutdown then
        // finds none left to close: closing there a connection that overran its header memory
        // crashes libmicrohttpd 0.9.75.
        for (Connection *conn : d->connections) {
            if (!conn->shutDown && conn->fd >= 0) {
                ::shutdown(conn->fd, SHUT_RDWR);
                conn->shutDown = true;
            }
        }
        d->settled.wait_for(lock, std::chrono::milliseconds(300), [this] { return d->connections.empty(); });
        d->stopping = true;
    }
    d->reaperWake.notify_all();
    if (d->reaper.joinable())
        d->reaper.join();
    for (MHD_Daemon *daemon : d->daemons)
        MHD_stop_daemon(daemon);
    {
        std::lock_guard lock(d->mutex);
        d->daemons.clear();
    }
    {
        // No work can answer any more (the gate is shut), so nobody else frees these.
        std::lock_guard lock(d->mutex);
        for (Connection *conn : d->orphans)
            delete conn;
        d->orphans.clear();
    }
    d->pool.reset();
    d->port = 0;
}

} // namespace wl
