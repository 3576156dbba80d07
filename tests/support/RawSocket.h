#pragma once

#include <QByteArray>

namespace wl::test {

// A blocking loopback TCP client that sends exactly the bytes it is given, for tests that
// speak HTTP by hand (partial headers, pipelining, hostile input).
class RawSocket
{
public:
    explicit RawSocket(int port);
    ~RawSocket();
    RawSocket(const RawSocket &) = delete;
    RawSocket &operator=(const RawSocket &) = delete;

    bool connected() const { return m_fd >= 0; }
    // False when the peer has closed or reset the connection.
    bool send(QByteArrayView bytes);
    // Reads until `done(received)` holds, the peer closes, or `timeoutMs` passes; returns
    // everything received so far.
    template <typename Done>
    QByteArray readUntil(Done done, int timeoutMs = 10000)
    {
        while (!done(m_received) && readSome(timeoutMs)) {}
        return m_received;
    }
    // Reads `count` whole HTTP responses (with Content-Length bodies).
    QByteArray readResponses(int count, int timeoutMs = 10000);
    // True once the peer closed the connection (waits up to `timeoutMs`).
    bool waitClosed(int timeoutMs);
    QByteArray received() const { return m_received; }

    // Number of complete responses in `bytes` (Content-Length framing).
    static int countResponses(const QByteArray &bytes);

private:
    bool readSome(int timeoutMs);

    int m_fd = -1;
    bool m_closed = false;
    QByteArray m_received;
};

} // namespace wl::test
