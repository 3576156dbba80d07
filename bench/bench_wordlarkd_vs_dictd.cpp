// Throughput of wordlarkd against Debian's dictd serving WordNet (dict-wn), for the same
// 10,000 English words: the exact definition of each, then the prefix matches of each one's
// first three letters (10,000 queries of each kind per server, reported apart). Both servers
// run on this machine with the same lean client: CLIENTS threads, each on one persistent
// connection read line by line, one request at a time (a general HTTP client library would
// spend more of the shared CPU than the server does).
// dictd runs on its own free loopback port with its own configuration in a temporary folder.
// The servers take turns, kind by kind, for ROUNDS rounds, so that a change in the load of a
// shared machine falls on all of them alike; the figures are the medians of the rounds. Each
// server's own CPU time per query (from the scheduler's figures of its threads and, for dictd,
// of the children serving its connections) is reported beside: a measure of its work that the
// load of the machine does not change.
// Usage: bench_wordlarkd_vs_dictd [CLIENTS [WORDLARKD [ROUNDS [OTHER_WORDLARKD]]]]
//   CLIENTS: default 4; WORDLARKD: default the one built beside this; ROUNDS: default 3;
//   OTHER_WORDLARKD: another build, measured in the same turns (before and after a change).
#include "support/LoopbackSockets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <thread>
#include <vector>

using namespace wl::bench;

namespace {

// One loopback TCP connection read line by line, the same for both protocols.
class LineConnection
{
public:
    explicit LineConnection(int port)
    {
        m_fd = connectTo(port);
        m_ok = m_fd >= 0;
    }
    ~LineConnection()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LineConnection(const LineConnection &) = delete;
    LineConnection &operator=(const LineConnection &) = delete;

    bool ok() const { return m_ok; }

    bool send(const std::string &data)
    {
        return m_ok && ::send(m_fd, data.data(), data.size(), 0) == ssize_t(data.size());
    }

    // The next line without its CRLF; empty with ok() false when the connection ended.
    std::string readLine()
    {
        for (;;) {
            const size_t nl = m_buf.find("\r\n", m_pos);
            if (nl != std::string::npos) {
                std::string line = m_buf.substr(m_pos, nl - m_pos);
                m_pos = nl + 2;
                return line;
            }
            if (!fill())
                return {};
        }
    }

    // Reads and drops `n` bytes.
    bool skip(size_t n)
    {
        while (m_buf.size() - m_pos < n) {
            if (!fill())
                return false;
        }
        m_pos += n;
        return true;
    }

private:
    bool fill()
    {
        m_buf.erase(0, m_pos);
        m_pos = 0;
        char chunk[16384];
        // Acknowledge at once: dictd writes an answer in several small pieces, and a
        // delayed acknowledgement would hold each piece back (Nagle) for ~40 ms.
        int one = 1;
        setsockopt(m_fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            m_ok = false;
            return false;
        }
        m_buf.append(chunk, size_t(n));
        return true;
    }

    int m_fd = -1;
    bool m_ok = false;
    std::string m_buf;
    size_t m_pos = 0;
};

// One dict protocol connection (RFC 2229).
class DictClient
{
public:
    explicit DictClient(int port)
        : m_conn(port)
    {
        m_ok = m_conn.ok() && m_conn.readLine().rfind("220", 0) == 0;
    }
    bool ok() const { return m_ok; }

    // Sends one command and reads the whole answer; returns its final status code.
    int command(const std::string &cmd)
    {
        if (!m_conn.send(cmd + "\r\n"))
            return -1;
        for (;;) {
            const std::string l = m_conn.readLine();
            if (l.size() < 3)
                return -1;
            const int code = std::atoi(l.substr(0, 3).c_str());
            if (code == 151 || code == 152) { // text follows until a lone "."
                for (;;) {
                    const std::string t = m_conn.readLine();
                    if (t == "." || (t.empty() && !m_conn.ok()))
                        break;
                }
                continue;
            }
            if (code == 150)
                continue;
            return code; // 250 ok, 552 no match, ...
        }
    }

private:
    LineConnection m_conn;
    bool m_ok = false;
};

// One persistent HTTP/1.1 connection, kept as lean as the dict client. Like any keep-alive
// client it connects again when the server has closed the connection (after its idle time or
// its number of requests per connection).
class HttpClient
{
public:
    explicit HttpClient(int port)
        : m_port(port)
        , m_conn(std::make_unique<LineConnection>(port))
    {
    }

    // GET `target`; the status code, or -1 when the request failed on a fresh connection too.
    int get(const std::string &target)
    {
        const int status = once(target);
        if (status >= 0)
            return status;
        m_conn = std::make_unique<LineConnection>(m_port);
        return once(target);
    }

private:
    int once(const std::string &target)
    {
        LineConnection &c = *m_conn;
        if (!c.send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n\r\n"))
            return -1;
        const std::string status = c.readLine();
        if (status.size() < 12 || status.rfind("HTTP/1.1 ", 0) != 0)
            return -1;
        size_t length = 0;
        for (;;) {
            const std::string h = c.readLine();
            if (h.empty())
                break;
            if (h.size() > 15 && strncasecmp(h.c_str(), "content-length:", 15) == 0)
                length = size_t(std::strtoull(h.c_str() + 15, nullptr, 10));
        }
        if (!c.ok() || !c.skip(length))
            return -1;
        return std::atoi(status.c_str() + 9);
    }

    int m_port;
    std::unique_ptr<LineConnection> m_conn;
};

struct Job {
    std::string exact;
    std::string prefix;
};

double runClients(int clients, const std::vector<Job> &jobs, const std::function<bool(int, const Job &)> &perClientJob,
                  std::atomic<int> &failures)
{
    std::atomic<size_t> next = 0;
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            for (size_t i; (i = next++) < jobs.size();) {
                if (!perClientJob(c, jobs[i]))
                    ++failures;
            }
        });
    }
    for (auto &t : threads)
        t.join();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool waitForPort(int port)
{
    for (int i = 0; i < 100; ++i) {
        httplib::Client probe("127.0.0.1", port);
        DictClient dict(port);
        if (dict.ok() || probe.Get("/healthz"))
            return true;
        QThread::msleep(100);
    }
    return false;
}

struct Figures {
    std::vector<double> exact, prefix;       // queries per second, one per round
    std::vector<double> exactCpu, prefixCpu; // the server's CPU time per query (us), one per round
};

// CPU time (seconds) the threads of process `pid` have used so far, and with `children` those
// of its child processes too (dictd serves each connection in a child of its own). Read from
// the scheduler's figures, so it is the server's own work whatever the load of the machine.
double cpuSeconds(qint64 pid, bool children)
{
    const auto ofProcess = [](const QString &proc) {
        double total = 0;
        for (const QString &task : QDir(proc + "/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile f(proc + "/task/" + task + "/schedstat");
            if (f.open(QIODevice::ReadOnly))
                total += f.readAll().split(' ').value(0).toDouble() / 1e9;
        }
        return total;
    };
    double total = ofProcess(QStringLiteral("/proc/%1").arg(pid));
    if (!children)
        return total;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // pid (comm) state ppid ...: the name may hold spaces and brackets.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == pid)
            total += ofProcess(QStringLiteral("/proc/%1").arg(entry));
    }
    return total;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int clients = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
    const QString mainBuild =
        argc > 2 && argv[2][0] ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlarkd");
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    QStringList builds{mainBuild};
    if (argc > 4)
        builds.append(QString::fromLocal8Bit(argv[4]));
    QFile f(QStringLiteral(WORDLARK_BENCH_DATA "/words-10k.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    std::vector<Job> jobs;
    for (const QString &w : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts))
        jobs.push_back({w.toStdString(), w.left(3).toStdString()});

    QTemporaryDir dir;
    // dictd, started as root, drops to an unprivileged user before it writes its log and pid.
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther
                              | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup);
    // dictd with a configuration of its own (the system service is not used).
    const int dictPort = freePort();
    QFile conf(dir.filePath("dictd.conf"));
    conf.open(QIODevice::WriteOnly);
    // No per-connection query or time limit: clients keep one connection, as with wordlarkd.
    conf.write("global {\n  listen_to 127.0.0.1\n  limit_childs 200\n  limit_queries 0\n  limit_time 0\n}\n"
               "database wn {\n  data /usr/share/dictd/wn.dict.dz\n  index /usr/share/dictd/wn.index\n}\n");
    conf.close();
    QProcess dictd;
    dictd.setStandardOutputFile(QProcess::nullDevice());
    dictd.setStandardErrorFile(QProcess::nullDevice());
    dictd.start(QStringLiteral("/usr/sbin/dictd"),
                {"-c", conf.fileName(), "-p", QString::number(dictPort), "-d", "nodetach", "--pid-file",
                 dir.filePath("dictd.pid"), "-L", dir.filePath("dictd.log"), "--listen-to", "127.0.0.1"});
    std::vector<std::unique_ptr<QProcess>> daemons;
    std::vector<int> httpPorts;
    bool started = dictd.waitForStarted() && waitForPort(dictPort);
    for (const QString &build : builds) {
        const int port = freePort();
        auto daemon = std::make_unique<QProcess>();
        daemon->setStandardOutputFile(QProcess::nullDevice());
        daemon->setStandardErrorFile(QProcess::nullDevice());
        daemon->start(
            build, {"--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--threads", QString::number(clients + 2)});
        started = started && daemon->waitForStarted() && waitForPort(port);
        daemons.push_back(std::move(daemon));
        httpPorts.push_back(port);
    }
    const auto stopAll = [&] {
        std::vector<QProcess *> all{&dictd};
        for (auto &d : daemons)
            all.push_back(d.get());
        for (QProcess *p : all) {
            p->terminate();
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished();
            }
        }
    };
    if (!started) {
        std::fprintf(stderr, "servers did not start (dictd and dict-wn installed? wordlarkd built?)\n");
        stopAll();
        return 1;
    }

    std::vector<std::unique_ptr<DictClient>> dictClients;
    for (int c = 0; c < clients; ++c)
        dictClients.push_back(std::make_unique<DictClient>(dictPort));
    // Per wordlarkd build, its clients.
    std::vector<std::vector<std::unique_ptr<HttpClient>>> httpClients(builds.size());
    for (size_t b = 0; b < size_t(builds.size()); ++b) {
        for (int c = 0; c < clients; ++c)
            httpClients[b].push_back(std::make_unique<HttpClient>(httpPorts[b]));
    }
    auto dictExact = [&](int c, const Job &j) {
        const int a = dictClients[size_t(c)]->command("DEFINE wn \"" + j.exact + "\"");
        return a == 250 || a == 552;
    };
    auto dictPrefix = [&](int c, const Job &j) {
        const int b = dictClients[size_t(c)]->command("MATCH wn prefix \"" + j.prefix + "\"");
        return b == 250 || b == 552;
    };
    // What the launcher asks for a typed word or the start of one.
    auto httpGet = [&](size_t b, int c, const std::string &q) {
        const std::string path = "/api/v1/translation?kind=prefix&engine=&tone=concise&query="
            + QUrl::toPercentEncoding(QString::fromStdString(q)).toStdString();
        const int status = httpClients[b][size_t(c)]->get(path);
        return status == 200 || status == 501;
    };
    using PerJob = std::function<bool(int, const Job &)>;
    // Servers in turn: dictd, then each wordlarkd build.
    std::vector<PerJob> exact{dictExact}, prefix{dictPrefix};
    for (size_t b = 0; b < size_t(builds.size()); ++b) {
        exact.push_back([&, b](int c, const Job &j) { return httpGet(b, c, j.exact); });
        prefix.push_back([&, b](int c, const Job &j) { return httpGet(b, c, j.prefix); });
    }
    const size_t servers = exact.size();
    // Each server is warmed (page cache, dictd's index, the answer cache) before the rounds.
    std::atomic<int> ignored = 0;
    const std::vector<Job> warm(jobs.begin(), jobs.begin() + 500);
    for (size_t s = 0; s < servers; ++s) {
        runClients(clients, warm, exact[s], ignored);
        runClients(clients, warm, prefix[s], ignored);
    }
    std::vector<Figures> figures(servers);
    std::vector<std::atomic<int>> failures(servers);
    const double n = double(jobs.size());
    const auto serverCpu = [&](size_t s) {
        return s == 0 ? cpuSeconds(dictd.processId(), true) : cpuSeconds(daemons[s - 1]->processId(), false);
    };
    for (int r = 0; r < rounds; ++r) {
        for (size_t s = 0; s < servers; ++s) {
            const double cpu = serverCpu(s);
            figures[s].exact.push_back(n / runClients(clients, jobs, exact[s], failures[s]));
            figures[s].exactCpu.push_back((serverCpu(s) - cpu) / n * 1e6);
        }
        for (size_t s = 0; s < servers; ++s) {
            const double cpu = serverCpu(s);
            figures[s].prefix.push_back(n / runClients(clients, jobs, prefix[s], failures[s]));
            figures[s].prefixCpu.push_back((serverCpu(s) - cpu) / n * 1e6);
        }
    }
    std::printf("%zu words, %d clients, %d rounds: exact definition, then prefix match (first three letters);\n"
                "medians of the rounds (queries per second), each round's ratio to dictd in brackets\n",
                jobs.size(), clients, rounds);
    std::printf("                   exact q/s   prefix q/s   server CPU per query, exact / prefix\n");
    for (size_t s = 0; s < servers; ++s) {
        const QString name = s == 0 ? QStringLiteral("dictd (dict-wn):")
            : s == 1                ? QStringLiteral("wordlarkd:")
                                    : QStringLiteral("wordlarkd %1:").arg(s);
        std::printf("  %-17s%9.0f   %9.0f   %8.1f / %.1f us   (%d failures)\n", qPrintable(name),
                    median(figures[s].exact), median(figures[s].prefix), median(figures[s].exactCpu),
                    median(figures[s].prefixCpu), failures[s].load());
        if (s == 0)
            continue;
        std::vector<double> exactRatios, prefixRatios;
        for (int r = 0; r < rounds; ++r) {
            exactRatios.push_back(figures[s].exact[size_t(r)] / figures[0].exact[size_t(r)]);
            prefixRatios.push_back(figures[s].prefix[size_t(r)] / figures[0].prefix[size_t(r)]);
        }
        std::string exactRounds, prefixRounds;
        for (int r = 0; r < rounds; ++r) {
            exactRounds += (r ? " " : "") + QString::number(exactRatios[size_t(r)], 'f', 1).toStdString();
            prefixRounds += (r ? " " : "") + QString::number(prefixRatios[size_t(r)], 'f', 1).toStdString();
        }
        std::printf("  %-17s%8.1fx   %8.1fx   [%s] [%s]\n", "  ratio:", median(exactRatios), median(prefixRatios),
                    exactRounds.c_str(), prefixRounds.c_str());
    }
    if (builds.size() > 1)
        std::printf("  wordlarkd: %s\n  wordlarkd 2: %s\n", qPrintable(builds[0]), qPrintable(builds[1]));
    dictClients.clear();
    httpClients.clear();
    stopAll();
    return 0;
}
