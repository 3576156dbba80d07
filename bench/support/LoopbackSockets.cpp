/*
 * Small blocking-socket helpers for IPv4 loopback: pick a port, connect to it, write to it.
 */
#include "support/LoopbackSockets.h"

#include <QTcpServer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wl::bench {

int freePort()
{
    QTcpServer probe;
    // Port 0 lets the system choose; the probe closes on return, which frees the port for the
    // server.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const std::string &s)
{
    // MSG_NOSIGNAL turns a closed peer into a failed send instead of a SIGPIPE that ends the
    // process.
    return ::send(fd, s.data(), s.size(), MSG_NOSIGNAL) == ssize_t(s.size());
}

} // namespace wl::bench
