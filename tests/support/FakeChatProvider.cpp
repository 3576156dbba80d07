/*
 * Plays a chat-completion server on the loopback interface, answering as a script decides. An
 * acceptor thread hands each connection to a thread of its own, which reads one request, records
 * it in the seen list, asks the script for a plan and sends the answer whole or as an event
 * stream. The recorded entry is updated as the answer proceeds, and a condition variable wakes
 * tests waiting for requests to arrive or finish. Destruction stops and joins all these threads
 * before the shared state goes.
 */
#include "support/FakeChatProvider.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace wl::test {

// Shared by the acceptor, the connection threads and the public methods. listenFd and port are set
// before the acceptor starts and then only read, so they need no lock; stopping is atomic so that
// loops can test it without the mutex.
struct FakeChatProvider::State {
    int listenFd = -1;
    quint16 port = 0;
    std::atomic_bool stopping = false;
    std::thread acceptor;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    Script script;                        // guarded by mutex
    QList<Seen> seen;                     // guarded by mutex
    std::vector<std::thread> connections; // guarded by mutex

    void acceptLoop();
    void serve(int fd);
    // clear() may have emptied the list while an answer was under way; an index past the end is
    // then ignored.
    void update(int index, const std::function<void(Seen &)> &change)
    {
        {
            std::lock_guard lock(mutex);
            if (index < seen.size())
                change(seen[index]);
        }
        changed.notify_all();
    }
};

namespace {

// Whether the peer has closed: readable with nothing to read.
bool peerClosed(int fd, int waitMs)
{
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, waitMs);
    if (r <= 0)
        return false;
    // MSG_PEEK leaves a waiting byte in the socket, so looking does not consume data. A result of
    // 0 is the peer's end of stream; errors other than "nothing yet" also count as closed.
    char c;
    const ssize_t n = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// Waits `ms`, watching the peer; false when it went away meanwhile.
bool waitWatching(int fd, int ms, const std::atomic_bool &stopping)
{
    // Sleeps in slices of at most 20 ms, so 45 ms runs as about 20, 20 and 5, and a stop is
    // noticed soon. Stopping returns true like a full wait: the caller carries on without further
    // delay.
    const auto end = FakeChatProvider::Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - FakeChatProvider::Clock::now()).count();
        if (left <= 0 || stopping)
            return true;
        if (peerClosed(fd, int(std::min<long long>(left, 20))))
            return false;
    }
}

// send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a closed
// connection into an error instead of a SIGPIPE that would end the test process.
bool sendAll(int fd, const QByteArray &data)
{
    qsizetype off = 0;
    while (off < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + off, size_t(data.size() - off), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        off += n;
    }
    return true;
}

// Compact JSON holds no raw line breaks, so it fits one data line; the blank line ends the event.
QByteArray event(const QJsonObject &o)
{
    return "data: " + QJsonDocument(o).toJson(QJsonDocument::Compact) + "\n\n";
}

} // namespace

FakeChatProvider::FakeChatProvider(Script script)
    : m_state(std::make_shared<State>())
{
    m_state->script = std::move(script);
    m_state->listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(m_state->listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname() then reports.
    addr.sin_port = 0;
    ::bind(m_state->listenFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::listen(m_state->listenFd, 64);
    socklen_t len = sizeof addr;
    ::getsockname(m_state->listenFd, reinterpret_cast<sockaddr *>(&addr), &len);
    m_state->port = ntohs(addr.sin_port);
    // The raw pointer stays valid because the destructor joins this thread before m_state is
    // released.
    m_state->acceptor = std::thread([s = m_state.get()] { s->acceptLoop(); });
}

FakeChatProvider::~FakeChatProvider()
{
    // Order matters: once the acceptor is joined, nobody can add to connections, so the list taken
    // below is final.
    m_state->stopping = true;
    ::shutdown(m_state->listenFd, SHUT_RDWR);
    m_state->acceptor.join();
    ::close(m_state->listenFd);
    std::vector<std::thread> threads;
    {
        // The threads are taken out under the lock but joined without it, since a serving thread
        // may still need the mutex in update().
        std::lock_guard lock(m_state->mutex);
        threads.swap(m_state->connections);
    }
    for (std::thread &t : threads)
        t.join();
}

void FakeChatProvider::State::acceptLoop()
{
    while (!stopping) {
        pollfd p{listenFd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept(listenFd, nullptr, nullptr);
        if (fd < 0)
            continue;
        std::lock_guard lock(mutex);
        connections.emplace_back([this, fd] {
            serve(fd);
            ::close(fd);
        });
    }
}

void FakeChatProvider::State::serve(int fd)
{
    // The request: head, then Content-Length bytes of body.
    QByteArray in;
    qsizetype headEnd = -1;
    qsizetype length = 0;
    char buf[8192];
    while (!stopping) {
        if (headEnd < 0) {
            headEnd = in.indexOf("\r\n\r\n");
            if (headEnd >= 0) {
                // Trimming drops the '\r' and lower-casing accepts any header case; 15 is the
                // length of "content-length:". Without that header, length stays 0 and the body is
                // taken as empty.
                for (const QByteArray &line : in.left(headEnd).split('\n')) {
                    const QByteArray l = line.trimmed().toLower();
                    if (l.startsWith("content-length:"))
                        length = l.mid(15).trimmed().toLongLong();
                }
            }
        }
        // The 4 is the blank line after the head: headEnd 120 and length 300 need 424 bytes.
        if (headEnd >= 0 && in.size() >= headEnd + 4 + length)
            break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // A client that leaves before its request is complete is not recorded.
        if (n <= 0)
            return;
        in.append(buf, n);
    }
    if (stopping)
        return;
    const QJsonObject body = QJsonDocument::fromJson(in.mid(headEnd + 4, length)).object();
    Seen seen;
    seen.body = body;
    seen.askedToStream = body.value(QLatin1String("stream")).toBool();
    const QJsonArray messages = body.value(QLatin1String("messages")).toArray();
    // With several user messages, the last one is kept.
    for (const QJsonValue &m : messages)
        if (m.toObject().value(QLatin1String("role")).toString() == u"user")
            seen.userText = m.toObject().value(QLatin1String("content")).toString();
    seen.arrived = Clock::now();
    Script scriptNow;
    int index = 0;
    {
        // Taking the index and appending under one lock gives concurrent requests different
        // entries. The script is copied so that it can run unlocked and may itself call requests()
        // or count().
        std::lock_guard lock(mutex);
        index = int(this->seen.size());
        this->seen.append(seen);
        scriptNow = script;
    }
    changed.notify_all();
    const ChatScript plan = scriptNow ? scriptNow(body) : ChatScript{};
    // An abandoned answer also counts as done, so waitForDone() does not hang on it.
    const auto away = [&] {
        update(index, [](Seen &s) {
            s.wentAway = true;
            s.done = true;
        });
    };

    if (!waitWatching(fd, plan.firstDelayMs, stopping))
        return away();
    const QJsonObject usage = plan.promptTokens >= 0
        ? QJsonObject{{"prompt_tokens", plan.promptTokens},
                      {"completion_tokens", plan.completionTokens},
                      {"total_tokens", plan.promptTokens + plan.completionTokens}}
        : QJsonObject();
    // An error status gets this plain answer even if the plan asks for streaming; the pieces are
    // then unused.
    if (plan.status != 200 || !plan.stream) {
        QByteArray answer = plan.errorBody;
        if (plan.status == 200) {
            QJsonObject o{
                {"id", "c1"},
                {"object", "chat.completion"},
                {"choices",
                 QJsonArray{QJsonObject{
                     {"index", 0},
                     {"message", QJsonObject{{"role", "assistant"}, {"content", plan.pieces.join(QString())}}},
                     {"finish_reason", "stop"}}}}};
            if (!usage.isEmpty())
                o.insert("usage", usage);
            answer = QJsonDocument(o).toJson(QJsonDocument::Compact);
        }
        const QByteArray head = "HTTP/1.1 " + QByteArray::number(plan.status)
            + " X\r\nContent-Type: application/json\r\n" + "Content-Length: " + QByteArray::number(answer.size())
            + "\r\nConnection: close\r\n\r\n";
        const bool ok = sendAll(fd, head + answer);
        update(index, [ok](Seen &s) {
            s.firstPieceAt = Clock::now();
            s.finished = ok;
            s.wentAway = !ok;
            s.done = true;
        });
        return;
    }
    // No Content-Length is sent: the stream ends when the connection thread closes the socket.
    if (!sendAll(fd,
                 "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\nConnection: "
                 "close\r\n\r\n"))
        return away();
    for (qsizetype i = 0; i < plan.pieces.size(); ++i) {
        // Delays fall between pieces only: three pieces at 100 ms take about 200 ms.
        if (i > 0 && !waitWatching(fd, plan.pieceDelayMs, stopping))
            return away();
        // A send can still succeed just after the peer has closed, so look first.
        if (peerClosed(fd, 0))
            return away();
        const QJsonObject chunk{
            {"id", "c1"},
            {"object", "chat.completion.chunk"},
            {"choices", QJsonArray{QJsonObject{{"index", 0}, {"delta", QJsonObject{{"content", plan.pieces.at(i)}}}}}}};
        if (!sendAll(fd, event(chunk)))
            return away();
        if (i == 0)
            update(index, [](Seen &s) { s.firstPieceAt = Clock::now(); });
    }
    // The closing events go out in one send: finish reason, then usage if planned, then the end
    // marker.
    QByteArray tail = event(QJsonObject{
        {"id", "c1"},
        {"object", "chat.completion.chunk"},
        {"choices", QJsonArray{QJsonObject{{"index", 0}, {"delta", QJsonObject()}, {"finish_reason", "stop"}}}}});
    if (!usage.isEmpty())
        tail += event(QJsonObject{
            {"id", "c1"}, {"object", "chat.completion.chunk"}, {"choices", QJsonArray()}, {"usage", usage}});
    tail += "data: [DONE]\n\n";
    const bool ok = sendAll(fd, tail);
    update(index, [ok](Seen &s) {
        s.finished = ok;
        s.wentAway = !ok;
        s.done = true;
    });
}

void FakeChatProvider::setScript(Script script)
{
    std::lock_guard lock(m_state->mutex);
    m_state->script = std::move(script);
}

quint16 FakeChatProvider::port() const
{
    return m_state->port;
}

QString FakeChatProvider::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/v1").arg(m_state->port);
}

QList<FakeChatProvider::Seen> FakeChatProvider::requests() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->seen;
}

int FakeChatProvider::count() const
{
    std::lock_guard lock(m_state->mutex);
    return int(m_state->seen.size());
}

void FakeChatProvider::clear()
{
    std::lock_guard lock(m_state->mutex);
    m_state->seen.clear();
}

// Counts entries since the last clear(). Returns at once if enough are there, and false if the
// time runs out first.
bool FakeChatProvider::waitForRequests(int n, int timeoutMs) const
{
    std::unique_lock lock(m_state->mutex);
    return m_state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return m_state->seen.size() >= n; });
}

bool FakeChatProvider::waitForDone(int n, int timeoutMs) const
{
    std::unique_lock lock(m_state->mutex);
    return m_state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        // Recounted at each wake-up; failed and abandoned answers count too.
        int done = 0;
        for (const Seen &s : m_state->seen)
            done += s.done ? 1 : 0;
        return done >= n;
    });
}

ChatScript FakeChatProvider::jsonField(const QString &field, const QString &text, int pieceChars, int firstDelayMs,
                                       int pieceDelayMs)
{
    ChatScript script;
    script.firstDelayMs = firstDelayMs;
    script.pieceDelayMs = pieceDelayMs;
    // The text JSON-escaped, cut between characters (never inside an escape).
    QStringList parts;
    // max(1, …) keeps the loop advancing for a pieceChars of 0 or less. "hello" cut by 2 gives
    // "he", "ll", "o".
    for (qsizetype i = 0; i < text.size(); i += std::max(1, pieceChars)) {
        const QString piece = text.mid(i, std::max(1, pieceChars));
        QString escaped = QString::fromUtf8(QJsonDocument(QJsonArray{piece}).toJson(QJsonDocument::Compact));
        // The array wrapper adds two characters at each end: a"b becomes ["a\"b"], 8 characters,
        // of which the middle 4 are kept.
        escaped = escaped.mid(2, escaped.size() - 4); // ["…"] → …
        parts.append(escaped);
    }
    if (parts.isEmpty())
        parts.append(QString());
    // The opening and closing join existing pieces, so the count stays the same; an empty text has
    // one empty piece for both. field is inserted unescaped and must need no escaping.
    parts.first().prepend(QStringLiteral("{\"%1\": \"").arg(field));
    parts.last().append(QStringLiteral("\"}"));
    script.pieces = parts;
    script.promptTokens = 20;
    script.completionTokens = int(text.size());
    return script;
}

} // namespace wl::test
