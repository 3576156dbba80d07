// Soak of wordlarkd: 4 clients looking words up (exact and prefix in turn) for SECONDS while
// 50 idle connections and 8 trickling ones (a header line every 3 s, reconnecting when the
// server closes them) hold on, and a new client asks /healthz every 100 ms. Then 64
// connections send headers without end for HOSTILE seconds. Reports queries/s, p99 latency,
// the slowest /healthz, anonymous memory (RssAnon) at start, end and peak under the hostile
// headers, and how long SIGTERM takes with every connection still open.
// Usage: bench_wordlarkd_soak [SECONDS (600)] [HOSTILE (30)]   (needs the built dictionary)
#include "support/LoopbackSockets.h"
#include "support/ProcStatus.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QUrl>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace wl::bench;

namespace {

// Reads one response with a Content-Length body; its status, or -1.
int readResponse(int fd, std::string &buf)
{
    // buf belongs to one connection and is kept between calls: bytes past this answer stay in it
    // as the start of the next. After a -1 it may hold part of an answer, so it must be cleared
    // before use with a new connection.
    size_t headEnd;
    while ((headEnd = buf.find("\r\n\r\n")) == std::string::npos) {
        char chunk[16384];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return -1;
        buf.append(chunk, size_t(n));
    }
    size_t length = 0;
    // Goes through the lines up to the blank one. The last header's own "\r\n" sits at headEnd, so
    // find() succeeds on each pass, and at = headEnd + 2 then ends the loop. Without a
    // Content-Length the body counts as empty.
    for (size_t at = 0; at < headEnd;) {
        const size_t eol = buf.find("\r\n", at);
        if (strncasecmp(buf.c_str() + at, "content-length:", 15) == 0)
            length = size_t(std::strtoull(buf.c_str() + at + 15, nullptr, 10));
        at = eol + 2;
    }
    // Header, blank line and body: with headEnd 120 and a length of 300, 424 bytes are needed.
    while (buf.size() < headEnd + 4 + length) {
        char chunk[16384];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return -1;
        buf.append(chunk, size_t(n));
    }
    // Read before the erase below, which removes the status line as well.
    const int status = buf.size() > 12 ? std::atoi(buf.c_str() + 9) : -1;
    buf.erase(0, headEnd + 4 + length);
    return status;
}

// Connections held open by one thread: idle ones, or trickling ones that send a header line
// every 3 s. Closed ones are opened again.
void holdConnections(int port, int count, bool trickle, const std::atomic<bool> &stop)
{
    // -1 marks a connection not open, so the first pass opens them all.
    std::vector<int> fds(size_t(count), -1);
    std::vector<Clock::time_point> next(size_t(count), Clock::now());
    while (!stop) {
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i] >= 0) {
                pollfd p{fds[i], POLLIN, 0};
                // Zero timeout: the one thread only looks, since waiting on one connection would
                // hold up the rest.
                if (::poll(&p, 1, 0) > 0) { // closed by the server (or an answer): start over
                    ::close(fds[i]);
                    fds[i] = -1;
                }
            }
            if (fds[i] < 0) {
                fds[i] = connectTo(port);
                // Just the request line, with no blank line to end the headers, so the request
                // stays unfinished.
                if (fds[i] >= 0 && trickle)
                    sendAll(fds[i], "GET /healthz HTTP/1.1\r\n");
                // Matters only for an open connection; one that failed is tried again on the next
                // pass, about 100 ms later.
                next[i] = Clock::now() + std::chrono::seconds(3);
            } else if (trickle && Clock::now() >= next[i]) {
                sendAll(fds[i], "X-Trickle: 1\r\n");
                next[i] = Clock::now() + std::chrono::seconds(3);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (int fd : fds)
        if (fd >= 0)
            ::close(fd);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // At least 5 s, also for an argument that is no number. HOSTILE may be 0, which leaves that
    // phase out.
    const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 600;
    const int hostileSeconds = argc > 2 ? std::max(0, std::atoi(argv[2])) : 30;
    QFile words(QStringLiteral(WORDLARK_BENCH_DATA "/words-10k.txt"));
    if (!words.open(QIODevice::ReadOnly))
        return 1;
    std::vector<std::string> targets;
    for (const QString &w : QString::fromUtf8(words.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        // Each word gives two neighbouring targets, "hello" then "hel", so stepping through the
        // list alternates exact and prefix lookups.
        for (const QString &q : {w, w.left(3)})
            targets.push_back("/api/v1/translation?kind=prefix&engine=&tone=concise&query="
                              + QUrl::toPercentEncoding(q).toStdString());
    }

    const int port = freePort();
    QProcess daemon;
    daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon.start(QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlarkd"),
                 {"--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--threads", "4"});
    if (!daemon.waitForStarted())
        return 1;
    int probe = -1;
    // Only a connection is asked for, up to 100 times with 100 ms between failures.
    for (int i = 0; i < 100 && (probe = connectTo(port)) < 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (probe < 0) {
        std::fprintf(stderr, "wordlarkd did not start (dictionary built?)\n");
        return 1;
    }
    ::close(probe);
    const qint64 pid = daemon.processId();

    // Warm up (page cache, caches), then the first memory reading.
    {
        const int fd = connectTo(port);
        std::string buf;
        // 2,000 targets are the first 1,000 words, each with its prefix. They are sent before the
        // first memory reading, so what the server fills on first use is not counted as growth.
        for (size_t i = 0; i < 2000 && i < targets.size(); ++i) {
            sendAll(fd, "GET " + targets[i] + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            readResponse(fd, buf);
        }
        ::close(fd);
    }
    const long anonStart = long(statusKiB("RssAnon", pid));

    // Stops the holders only. The clients end by the clock, so the held connections last through
    // the hostile phase and the SIGTERM.
    std::atomic<bool> stop = false;
    std::vector<std::thread> holders;
    holders.emplace_back(holdConnections, port, 50, false, std::cref(stop));
    holders.emplace_back(holdConnections, port, 8, true, std::cref(stop));

    std::mutex latencyMutex;
    std::vector<double> latencies; // ms
    std::atomic<long> failures = 0;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    std::vector<std::thread> clients;
    for (int c = 0; c < 4; ++c) {
        clients.emplace_back([&, c] {
            // Each client gathers its own latencies and merges them once at the end, so no lock is
            // waited for between queries.
            std::vector<double> mine;
            int fd = connectTo(port);
            std::string buf;
            // The clients start at targets 0, 997, 1994 and 2991, so they do not ask the same
            // thing in step; the odd starts begin with a prefix. The index wraps round at the end
            // of the list.
            for (size_t i = size_t(c) * 997; Clock::now() < end; ++i) {
                const auto t0 = Clock::now();
                int status = -1;
                if (fd >= 0
                    && sendAll(fd, "GET " + targets[i % targets.size()] + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"))
                    status = readResponse(fd, buf);
                // A 501 counts as an answer like a 200 and its latency is kept. Anything else is a
                // failure: the connection is replaced, buf is cleared of the old one's bytes, and
                // the client goes on to the next target without a retry.
                if (status != 200 && status != 501) {
                    ++failures;
                    if (fd >= 0)
                        ::close(fd);
                    fd = connectTo(port);
                    buf.clear();
                    continue;
                }
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            }
            if (fd >= 0)
                ::close(fd);
            std::lock_guard lock(latencyMutex);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    }
    double healthMax = 0;
    long healthProbes = 0, healthSlow = 0, healthFailed = 0;
    while (Clock::now() < end) {
        // Taken before connecting, so the wait for a new connection counts.
        const auto t0 = Clock::now();
        const int fd = connectTo(port);
        std::string buf;
        const bool ok =
            fd >= 0 && sendAll(fd, "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") && readResponse(fd, buf) == 200;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (fd >= 0)
            ::close(fd);
        ++healthProbes;
        if (!ok)
            ++healthFailed;
        // A failed probe's time counts here too, and among the slow ones.
        healthMax = std::max(healthMax, ms);
        if (ms > 50)
            ++healthSlow;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Joined before `latencies` is sorted and before the end reading, which is thus taken with the
    // queries over and the holders still connected.
    for (auto &t : clients)
        t.join();
    const long anonEnd = long(statusKiB("RssAnon", pid));

    // Hostile headers: 64 connections each sending header lines as fast as they go.
    long anonPeak = anonEnd;
    std::atomic<bool> stopHostile = false;
    std::vector<std::thread> hostile;
    // With HOSTILE at 0 no thread is started, and the peak printed is the end reading.
    for (int h = 0; h < 64 && hostileSeconds > 0; ++h) {
        hostile.emplace_back([&] {
            // Built once per thread: 100 lines of 55 or 56 bytes, 5,590 bytes a send, so little
            // time goes on making them.
            const std::string lines = [] {
                std::string s;
                for (int i = 0; i < 100; ++i)
                    s += "X-Hostile-" + std::to_string(i) + ": " + std::string(40, 'h') + "\r\n";
                return s;
            }();
            while (!stopHostile) {
                const int fd = connectTo(port);
                if (fd < 0)
                    continue;
                sendAll(fd, "GET /healthz HTTP/1.1\r\n");
                // Sends until the server closes the connection or the phase stops, then the outer
                // loop connects again. The blank line that would end the headers is not sent.
                while (!stopHostile && sendAll(fd, lines)) {}
                ::close(fd);
            }
        });
    }
    const auto hostileEnd = Clock::now() + std::chrono::seconds(hostileSeconds);
    while (Clock::now() < hostileEnd) {
        // Sampled every 200 ms, so a shorter peak can fall between two readings.
        anonPeak = std::max(anonPeak, long(statusKiB("RssAnon", pid)));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }

    // SIGTERM with the idle and trickling connections (and the hostile ones) still open.
    const auto t0 = Clock::now();
    daemon.terminate();
    const bool exited = daemon.waitForFinished(10000);
    const double stopMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    // Set only after the wait for the server, so the stop is timed with these connections still
    // sending. The holders are stopped later for the same reason.
    stopHostile = true;
    for (auto &t : hostile)
        t.join();
    stop = true;
    for (auto &t : holders)
        t.join();
    if (!exited) {
        // Done after the time is taken, so stopMs shows the wait that ran out, not the kill.
        daemon.kill();
        daemon.waitForFinished();
    }

    std::sort(latencies.begin(), latencies.end());
    // The index is (count - 1) * 0.99 rounded down: 1,000 latencies give 989, the 990th smallest.
    // An empty list gives 0.
    const double p99 = latencies.empty() ? 0 : latencies[size_t(double(latencies.size() - 1) * 0.99)];
    std::printf("wordlarkd soak: %d s, 4 clients + 50 idle + 8 trickling connections\n", seconds);
    // The rate divides by the SECONDS asked for and counts answered queries only; failures stand
    // beside it.
    std::printf("  queries: %zu (%.0f q/s), failures %ld, p50 %.2f ms, p99 %.2f ms\n", latencies.size(),
                double(latencies.size()) / seconds, failures.load(),
                latencies.empty() ? 0 : latencies[latencies.size() / 2], p99);
    std::printf("  /healthz from a new client: %ld probes, slowest %.1f ms, %ld over 50 ms, %ld failed\n", healthProbes,
                healthMax, healthSlow, healthFailed);
    std::printf("  anonymous memory: start %ld KiB, end %ld KiB (growth %ld KiB)\n", anonStart, anonEnd,
                anonEnd - anonStart);
    std::printf("  hostile headers (64 connections, %d s): peak anonymous memory %ld KiB\n", hostileSeconds, anonPeak);
    std::printf("  SIGTERM to exit: %.0f ms (%s, exit code %d)\n", stopMs, exited ? "exited" : "DID NOT EXIT",
                daemon.exitCode());
    // The figures do not affect the exit code; 1 is returned only when the word list cannot be
    // opened or the server does not start.
    return 0;
}
