// wordlarkd's request path: raw bytes on a connection to the lookup server (the same server,
// routes and engine, on a small fixture dictionary). Every input gets an HTTP answer or a
// closed connection, and the server keeps answering /healthz.
#include "FuzzSupport.h"
#include "engine/LookupEngine.h"
#include "server/LookupHttpService.h"
#include "support/DictionaryFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    FUZZ_CHECK(::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0);
    return fd;
}

// Sends `bytes` and reads what comes back until the server closes or stays silent for
// `quietMs` (a partial request is kept open, waiting for more).
QByteArray exchange(int port, const QByteArray &bytes, int quietMs = 50)
{
    const int fd = connectTo(port);
    ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    QByteArray got;
    char buffer[16384];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, quietMs) <= 0)
            break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        got.append(buffer, n);
    }
    ::close(fd);
    return got;
}

struct Server {
    wl::test::DictionaryFixture fixture;
    std::unique_ptr<wl::HttpServer> http;
    int port = 0;

    Server()
    {
        fixture.add(wl::test::DictionaryFixture::English{"hello", 2238, "həˈləu", {{"interj.", {"喂"}, false}}, {}});
        fixture.add(wl::test::DictionaryFixture::Chinese{"美丽", 100, {"měi lì"}, {{"beautiful"}}, {}});
        auto engine = std::make_shared<const wl::LookupEngine>(fixture.write());
        http = wl::makeLookupServer(engine, {"tok", 2, 64});
        FUZZ_CHECK(http->listen(QStringLiteral("127.0.0.1"), 0).has_value());
        port = http->port();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Server *server = new Server;
    static int runs = 0;
    const QByteArray answer = exchange(server->port, fuzzBytes(data, size));
    FUZZ_CHECK(answer.isEmpty() || answer.startsWith("HTTP/1."));
    if (++runs % 64 == 0) {
        const QByteArray health =
            exchange(server->port, "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", 5000);
        FUZZ_CHECK(health.startsWith("HTTP/1.1 200"));
    }
    return 0;
}
