#include "support/RawSocket.h"

#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace wl::test {

RawSocket::RawSocket(int port)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connect leaves m_fd at -1, which connected() reports and the other methods check.
    if (::connect(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

RawSocket::~RawSocket()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool RawSocket::send(QByteArrayView bytes)
{
    qsizetype sent = 0;
    while (m_fd >= 0 && sent < bytes.size()) {
        // The kernel may take only part of the data, hence the loop. Without MSG_NOSIGNAL, writing
        // to a closed connection would raise SIGPIPE and end the test program.
        const ssize_t n = ::send(m_fd, bytes.data() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return m_fd >= 0;
}

bool RawSocket::readSome(int timeoutMs)
{
    if (m_fd < 0 || m_closed)
        return false;
    pollfd p{m_fd, POLLIN, 0};
    // A timeout returns false but leaves m_closed unset, so a later call can still read.
    if (::poll(&p, 1, timeoutMs) <= 0)
        return false;
    char buffer[65536];
    const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
        m_closed = true;
        return false;
    }
    m_received.append(buffer, n);
    return true;
}

int RawSocket::countResponses(const QByteArray &bytes)
{
    // The leading line break ties the match to the start of a header line, so "X-Content-Length"
    // does not count.
    static const QRegularExpression length(QStringLiteral("(?i)\r\ncontent-length:\\s*(\\d+)"));
    int count = 0;
    qsizetype at = 0;
    for (;;) {
        const qsizetype end = bytes.indexOf("\r\n\r\n", at);
        if (end < 0)
            return count;
        const QString head = QString::fromLatin1(bytes.mid(at, end - at));
        const auto m = length.match(head);
        // With the blank line found at 40 and Content-Length 5, the response ends at 40 + 4 + 5 =
        // 49; with 48 bytes received it is still incomplete. No Content-Length means no body.
        const qsizetype bodyEnd = end + 4 + (m.hasMatch() ? m.captured(1).toLongLong() : 0);
        if (bodyEnd > bytes.size())
            return count;
        ++count;
        at = bodyEnd;
    }
}

QByteArray RawSocket::readResponses(int count, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // `count` is a total since connecting: after reading one response, ask for 2 to wait for the
    // next.
    while (countResponses(m_received) < count) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !readSome(int(left.count())))
            break;
    }
    return m_received;
}

bool RawSocket::waitClosed(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_closed) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // The result is ignored because false can mean a timeout or a close; m_closed tells them
        // apart.
        readSome(int(left.count()));
    }
    return true;
}

} // namespace wl::test
