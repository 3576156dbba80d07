// Round trip of the HTTP relay against a plain libcurl easy call doing the same request
// (a fresh handle and connection each time, GET, "accept: */*", small JSON answer) to a
// loopback server. Prints medians, 90th percentiles and the relay/plain ratio of medians.
// Usage: bench_relay [ROUNDS]   (default 400)
#include "bridge/HttpRelay.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char *const kAnswer = R"({"word":{"phonetics":[{"phonetic":"wɜːd"}]},"translations":[{"translation":"词"}]})";

// libcurl's write callback; it may run several times for one answer, hence the append. It must
// return the full byte count, since any other number makes libcurl abort the transfer with a write
// error.
size_t collect(char *data, size_t size, size_t count, void *out)
{
    static_cast<std::string *>(out)->append(data, size * count);
    return size * count;
}

// The clock covers creating the handle, connecting, the transfer and the cleanup, because each
// call pays for all of them.
double plainCall(const std::string &url)
{
    const auto start = Clock::now();
    CURL *e = curl_easy_init();
    std::string body;
    curl_slist *headers = curl_slist_append(nullptr, "content-type: application/json");
    // Appending returns the list's head, which must be kept. libcurl does not copy the list, so it
    // is freed only after the transfer.
    headers = curl_slist_append(headers, "accept: */*");
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
    // Keeps libcurl from using signals for timeouts, which do not mix well with the server thread
    // in this process.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, 60000L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &body);
    const CURLcode rc = curl_easy_perform(e);
    curl_slist_free_all(headers);
    curl_easy_cleanup(e);
    if (rc != CURLE_OK) {
        std::fprintf(stderr, "plain call failed: %s\n", curl_easy_strerror(rc));
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Turns the relay's callback interface into a blocking call: the callback fulfils a promise and
// this thread waits on its future. The promise lives on this stack and is captured by reference,
// which holds because get() does not return before the callback has set it. The callback must run
// exactly once: without it get() would wait forever, and a second set_value would throw.
double relayCall(wl::HttpRelay &relay, const QString &url)
{
    const auto start = Clock::now();
    std::promise<wl::Result<QString>> promise;
    auto future = promise.get_future();
    wl::RelayRequest r;
    r.url = url;
    r.method = QStringLiteral("GET");
    r.headers = {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    relay.send(std::move(r), [&promise](wl::Result<QString> out) { promise.set_value(std::move(out)); });
    const wl::Result<QString> out = future.get();
    // Taken before the result is checked, so error handling stays outside the measured time.
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!out) {
        std::fprintf(stderr, "relay call failed: %s\n", qPrintable(out.error()));
        std::exit(1);
    }
    return ms;
}

// A minimal blocking HTTP server: one connection at a time, one request per connection,
// so its own cost is small and the same for both clients.
class TinyServer
{
public:
    TinyServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // Zero-initialised, so the port is 0 and the system picks a free one; getsockname below
        // reads back which.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(m_fd, 64) != 0) {
            std::perror("bench server");
            std::exit(1);
        }
        socklen_t len = sizeof addr;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        // Started last, once the socket listens and the port is known. A client may connect as
        // soon as the constructor returns; until accept is reached, the connection waits in the
        // backlog.
        m_thread = std::thread([this] { serve(); });
    }

    ~TinyServer()
    {
        // The flag is set before the shutdown that wakes the blocked accept, so the loop sees it
        // and ends. The descriptor is closed only after the join, when the thread can no longer
        // use it.
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        ::close(m_fd);
    }

    int port() const { return m_port; }

private:
    void serve()
    {
        const std::string body = kAnswer;
        // Content-Length counts bytes, as size() does: "词" adds three in UTF-8, not one.
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\n"
                                  "Content-Length: "
            + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        while (!m_stop) {
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0)
                continue;
            std::string in;
            char buf[4096];
            // A request may arrive in pieces, so reading goes on until the blank line that ends
            // the headers; a GET has no body to follow.
            while (in.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                in.append(buf, size_t(n));
            }
            ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::shutdown(c, SHUT_WR);
            // Waits until the client closes its side. Closing with unread data could reset the
            // connection and lose the reply. The next client is not accepted before this ends.
            while (::recv(c, buf, sizeof buf, 0) > 0) {}
            ::close(c);
        }
    }

    int m_fd = -1;
    int m_port = 0;
    // Written by the destroying thread and read by the server thread, hence atomic.
    std::atomic_bool m_stop{false};
    std::thread m_thread;
};

struct Stats {
    double median;
    double p90;
};

// Needs at least one value. For 400 rounds it picks indexes 200 and 360; for the minimum of 10,
// indexes 5 and 9, the latter being the slowest call.
Stats stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[v.size() * 9 / 10]};
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 400;
    // Done while the process has not yet started the server thread or built the relay, as global
    // initialisation is not thread-safe in every libcurl build.
    curl_global_init(CURL_GLOBAL_DEFAULT);

    TinyServer server;
    const int port = server.port();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/api/v1/translation?kind=prefix&query=word";
    const QString qurl = QString::fromStdString(url);

    // One relay serves all calls, so its construction is not timed. Declared after the server, it
    // is destroyed first.
    wl::HttpRelay relay;
    for (int i = 0; i < 20; ++i) { // warm up both paths
        plainCall(url);
        relayCall(relay, qurl);
    }
    std::vector<double> plain, relayed;
    for (int i = 0; i < rounds; ++i) { // interleaved, so drift hits both alike
        plain.push_back(plainCall(url));
        relayed.push_back(relayCall(relay, qurl));
    }

    const Stats p = stats(plain);
    const Stats r = stats(relayed);
    std::printf("rounds %d\n", rounds);
    std::printf("%-28s %10s %10s\n", "", "median ms", "p90 ms");
    std::printf("%-28s %10.3f %10.3f\n", "plain libcurl easy call", p.median, p.p90);
    std::printf("%-28s %10.3f %10.3f\n", "relay round trip", r.median, r.p90);
    // For example, 0.120 ms against 0.100 ms prints 1.20. The target is only printed; missing it
    // does not change the exit code.
    std::printf("ratio of medians (relay/plain) %.2f  (target <= 1.20)\n", r.median / p.median);
    return 0;
}
