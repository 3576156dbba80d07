// Soak of wordlarkd with its AI provider hanging: RATE AI lookups a minute (default 1,000),
// sent in bursts of BURST at once (default 520, more than the server's 512 connections),
// whose clients send the request and go away at once, for MINUTES (default 5), while a new
// client asks /healthz every 100 ms and another looks a word up every 250 ms. The provider
// reads every request and never answers. Reports per minute and overall the /healthz and
// dictionary latencies (p50, p99, max, from connecting to the whole answer), the provider
// connections still open (calls not given up), and how long SIGTERM takes at the end.
// Target: /healthz p99 under 50 ms throughout.
// Usage: bench_wordlarkd_ai_soak [MINUTES (5)] [RATE (1000)] [BURST (520)] [WORDLARKD]
// (needs the built dictionary; WORDLARKD: another build's server, for a comparison)
#include "support/LoopbackSockets.h"

#include <QCoreApplication>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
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

// One request on a new connection: milliseconds to the whole answer (the server closes or
// the Content-Length body is in), or -1 when no 200 came within 30 s.
double timedGet(int port, const std::string &target)
{
    // Taken before connecting, so time spent waiting to be accepted is part of the latency.
    const auto start = Clock::now();
    const int fd = connectTo(port);
    if (fd < 0)
        return -1;
    std::string buf;
    // Stays -1 when sending fails or too little comes back, and so ends as a failure below.
    int status = -1;
    if (sendAll(fd, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")) {
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            // A timeout or an error ends the reading, but what has arrived so far is still judged
            // by its status.
            if (::poll(&p, 1, 30000) <= 0)
                break;
            char chunk[16384];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            // 0 means the server closed the connection, the normal end of an answer without a
            // Content-Length.
            if (n <= 0)
                break;
            buf.append(chunk, size_t(n));
            const size_t head = buf.find("\r\n\r\n");
            if (head == std::string::npos)
                continue;
            // The match must lie before the blank line, so the same text in a body is not taken
            // for the header. With the header ending at byte 80 and a length of 2, the answer is
            // whole at 80 + 4 + 2 = 86 bytes.
            const size_t cl = buf.find("Content-Length: ");
            if (cl != std::string::npos && cl < head && buf.size() >= head + 4 + std::stoul(buf.substr(cl + 16)))
                break;
        }
        // In "HTTP/1.1 200" the code starts at offset 9; more than 12 bytes guarantees that its
        // three digits are there.
        if (buf.size() > 12)
            status = std::atoi(buf.c_str() + 9);
    }
    ::close(fd);
    if (status != 200)
        return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A provider that reads every request and never answers; counts the connections open.
struct HangingProvider {
    int listener = -1;
    int port = 0;
    // The counters are written by the provider's thread and read by main() while it runs, hence
    // atomic.
    std::atomic<int> open{0};
    std::atomic<long> accepted{0};
    std::atomic<bool> stop{false};
    std::thread thread;

    bool start()
    {
        // Non-blocking, so run() can accept until nothing is waiting without getting stuck in the
        // last call.
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // sin_port is still 0 here, so the kernel picks a free port, which getsockname() then
        // tells. The backlog asked for is larger than a default burst.
        if (::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(listener, 1024) != 0)
            return false;
        socklen_t len = sizeof addr;
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len);
        port = ntohs(addr.sin_port);
        // Started last, once listener and port are set, because run() uses the listener at once.
        thread = std::thread([this] { run(); });
        return true;
    }
    void run()
    {
        // Entry 0 is the listener for as long as the loop runs; the connections follow from 1.
        std::vector<pollfd> fds{{listener, POLLIN, 0}};
        // The poll below waits at most 100 ms, so a stop is noticed without any traffic.
        while (!stop) {
            ::poll(fds.data(), nfds_t(fds.size()), 100);
            if (fds[0].revents & POLLIN) {
                // One POLLIN may stand for many waiting connections, so all are taken. The new
                // entries have no revents yet and are first read after the next poll.
                for (int fd; (fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) {
                    fds.push_back({fd, POLLIN, 0});
                    ++accepted;
                }
            }
            for (size_t i = 1; i < fds.size();) {
                if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                    char chunk[16384];
                    // One read per pass is enough: bytes left over make the next poll return at
                    // once. What is read is dropped and nothing is sent back.
                    const ssize_t n = ::recv(fds[i].fd, chunk, sizeof chunk, 0);
                    if (n == 0 || (n < 0 && errno != EAGAIN)) {
                        ::close(fds[i].fd);
                        // The last entry fills the gap and i stays put, so the moved connection is
                        // looked at next and none is skipped.
                        fds[i] = fds.back();
                        fds.pop_back();
                        continue;
                    }
                }
                fds[i].revents = 0;
                ++i;
            }
            // One less for the listener.
            open = int(fds.size()) - 1;
        }
        for (size_t i = 1; i < fds.size(); ++i)
            ::close(fds[i].fd);
    }
    ~HangingProvider()
    {
        // The order matters: the thread polls the listener until it has ended, so it is joined
        // before the listener is closed. A joinable std::thread destroyed without a join would end
        // the program.
        stop = true;
        if (thread.joinable())
            thread.join();
        if (listener >= 0)
            ::close(listener);
    }
};

struct Stats {
    std::vector<double> ms;
    int failed = 0;
    double pct(double p) const
    {
        if (ms.empty())
            return -1;
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        // The index is p times the count, rounded down: with 250 latencies p99 is v[247], the
        // 248th smallest. The cap keeps p = 1 from reading one past the end.
        return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
    }
    double max() const { return ms.empty() ? -1 : *std::max_element(ms.begin(), ms.end()); }
};

// Asks `target` every `period` until `stop`, adding each latency to the current minute.
void probe(int port, const std::string &target, std::chrono::milliseconds period, const std::atomic<bool> &stop,
           std::mutex &mutex, std::vector<Stats> &minutes, const std::atomic<int> &minute)
{
    while (!stop) {
        // The next start is fixed before asking. An answer slower than the period makes
        // sleep_until return at once, and the turns missed meanwhile are not made up.
        const auto next = Clock::now() + period;
        // Done outside the lock, so a slow answer does not hold up the other probe or main()'s
        // report.
        const double ms = timedGet(port, target);
        {
            std::lock_guard lock(mutex);
            // The minute is read under the lock after the answer, so a latency belongs to the
            // minute in which it ended.
            Stats &s = minutes[size_t(minute.load())];
            if (ms < 0)
                ++s.failed;
            else
                s.ms.push_back(ms);
        }
        std::this_thread::sleep_until(next);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int minutesToRun = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // At least 1, because the burst interval divides by it.
    const int rate = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
    const int burst = argc > 3 ? std::max(1, std::atoi(argv[3])) : 520;
    const QString server =
        argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlarkd");

    // Started before the server, whose --ai-url needs its port, and declared before `daemon`, so
    // it is destroyed after it.
    HangingProvider provider;
    if (!provider.start())
        return 1;
    const int port = freePort();
    QProcess daemon;
    daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon.start(server,
                 {"--db", QStringLiteral(WORDLARK_BINARY_DIR "/share/wordlark/wordlark-dict.sqlite"), "--listen",
                  QStringLiteral("127.0.0.1:%1").arg(port), "--threads", "4", "--ai-url",
                  QStringLiteral("http://127.0.0.1:%1/v1").arg(provider.port), "--ai-model", "m", "--ai-timeout",
                  "30"});
    if (!daemon.waitForStarted())
        return 1;
    bool up = false;
    // Up to 100 tries, 100 ms apart. timedGet wants a 200, so a port that merely accepts
    // connections does not count as up.
    for (int i = 0; i < 100 && !up; ++i) {
        up = timedGet(port, "/healthz") >= 0;
        if (!up)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!up) {
        std::fprintf(stderr, "wordlarkd did not start (dictionary built?)\n");
        return 1;
    }

    std::mutex mutex;
    // One element more than the minutes run: after the last report `minute` equals minutesToRun
    // while the probes still work, and their late answers land there. The totals leave that
    // element out.
    std::vector<Stats> health(size_t(minutesToRun) + 1), words(size_t(minutesToRun) + 1);
    std::vector<int> providerOpen(size_t(minutesToRun), 0);
    std::atomic<int> minute{0};
    std::atomic<bool> stop{false};
    // std::thread copies its arguments, so what is shared goes in by std::ref or std::cref and has
    // to outlive the join.
    std::thread healthProbe(probe, port, "/healthz", std::chrono::milliseconds(100), std::cref(stop), std::ref(mutex),
                            std::ref(health), std::cref(minute));
    std::thread wordProbe(probe, port, "/api/v1/translation?kind=prefix&engine=&tone=concise&query=hello",
                          std::chrono::milliseconds(250), std::cref(stop), std::ref(mutex), std::ref(words),
                          std::cref(minute));
    std::printf("wordlarkd AI soak: %d min, %d abandoned AI lookups a minute in bursts of %d, provider hanging\n",
                minutesToRun, rate, burst);
    std::printf("%-6s %10s %10s %10s %8s %12s %14s\n", "minute", "health p50", "health p99", "health max", "failed",
                "word p99", "provider open");
    long sent = 0;
    const auto begin = Clock::now();
    // The defaults give 520 * 60,000,000 / 1000 = 31,200,000 us, a burst every 31.2 s. The product
    // passes 32 bits, hence the int64_t.
    const auto interval = std::chrono::microseconds(std::int64_t(burst) * 60'000'000 / rate);
    auto nextBurst = Clock::now();
    for (int m = 0; m < minutesToRun; ++m) {
        // Reckoned from the common start, so a minute that overruns does not push back the later
        // ones.
        const auto minuteEnd = begin + std::chrono::minutes(m + 1);
        int maxOpen = 0;
        while (Clock::now() < minuteEnd) {
            if (Clock::now() >= nextBurst) {
                // All connect and send, then all go away.
                std::vector<int> fds;
                for (int i = 0; i < burst; ++i) {
                    const int fd = connectTo(port);
                    if (fd < 0)
                        continue;
                    // The running number makes each query different, so no lookup can be answered
                    // from an earlier one. It grows only for connections that were made.
                    sendAll(fd,
                            "GET /api/v1/polish?kind=prefix&engine=ai&tone=concise&query=soak%20"
                                + std::to_string(sent++) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
                    fds.push_back(fd);
                }
                for (int fd : fds)
                    ::close(fd);
                // Added to the planned time and not to now, so a burst that ran late does not
                // lower the average rate.
                nextBurst += interval;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            maxOpen = std::max(maxOpen, provider.open.load());
        }
        providerOpen[size_t(m)] = maxOpen;
        // Held to the end of this pass: the probes add under the same lock, so once `minute` has
        // moved on, this minute's figures no longer change.
        std::lock_guard lock(mutex);
        minute = m + 1;
        const Stats &h = health[size_t(m)], &w = words[size_t(m)];
        std::printf("%-6d %8.1fms %8.1fms %8.1fms %8d %10.1fms %14d\n", m + 1, h.pct(0.5), h.pct(0.99), h.max(),
                    h.failed + w.failed, w.pct(0.99), maxOpen);
        std::fflush(stdout);
    }
    stop = true;
    // After both joins nothing else touches the figures, so the totals are built without the lock.
    healthProbe.join();
    wordProbe.join();

    Stats all, allWords;
    for (int m = 0; m < minutesToRun; ++m) {
        all.ms.insert(all.ms.end(), health[size_t(m)].ms.begin(), health[size_t(m)].ms.end());
        all.failed += health[size_t(m)].failed;
        allWords.ms.insert(allWords.ms.end(), words[size_t(m)].ms.begin(), words[size_t(m)].ms.end());
        allWords.failed += words[size_t(m)].failed;
    }
    const auto termStart = Clock::now();
    // The provider is still running and silent, so the time covers a stop with AI calls possibly
    // open.
    daemon.terminate();
    const bool ended = daemon.waitForFinished(30000);
    const double termMs = std::chrono::duration<double, std::milli>(Clock::now() - termStart).count();
    std::printf("\n/healthz: %zu answers, %d failed, p50 %.1f ms, p99 %.1f ms, max %.1f ms (target p99 < 50 ms: %s)\n",
                all.ms.size(), all.failed, all.pct(0.5), all.pct(0.99), all.max(),
                all.failed == 0 && all.pct(0.99) < 50 ? "met" : "NOT met");
    std::printf("dictionary: %zu answers, %d failed, p50 %.1f ms, p99 %.1f ms, max %.1f ms\n", allWords.ms.size(),
                allWords.failed, allWords.pct(0.5), allWords.pct(0.99), allWords.max());
    // minutesToRun is at least 1, so providerOpen is not empty and max_element can be read.
    std::printf("abandoned AI lookups sent: %ld; provider calls made: %ld; most open at once: %d\n", sent,
                provider.accepted.load(), *std::max_element(providerOpen.begin(), providerOpen.end()));
    std::printf("SIGTERM: %s in %.0f ms, exit code %d\n", ended ? "ended" : "DID NOT END", termMs, daemon.exitCode());
    // Only /healthz decides the exit code; failed dictionary lookups are printed but do not change
    // it.
    return all.failed == 0 && all.pct(0.99) < 50 ? 0 : 1;
}
