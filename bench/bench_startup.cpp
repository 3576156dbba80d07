// Start-up time and idle memory of the tray app. Run on an X server, e.g.
//   tests/support/with-x11.sh build/bench/bench_startup [runs]
// Start-up is measured from process start until both windows exist on the X server (the
// event loop is running by then); idle memory is the resident set 1 s later.
#include "support/ProcStatus.h"
#include "support/X11Probe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>
#include <QThread>

#include <algorithm>

using namespace wl::bench;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    QTextStream out(stdout);
    wl::test::X11Probe probe;
    if (!probe.connected()) {
        out << "bench_startup: needs an X server (run it through tests/support/with-x11.sh)\n";
        return 2;
    }
    QList<double> startMs;
    QList<qint64> rss;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.setProgram(QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark"));
        QElapsedTimer t;
        t.start();
        p.start();
        p.waitForStarted();
        while (t.elapsed() < 10000) {
            if (!probe.findByTitle(QStringLiteral("translator-app"), p.processId()).isEmpty()
                && !probe.findByTitle(QStringLiteral("pick"), p.processId()).isEmpty())
                break;
            QThread::usleep(500);
        }
        startMs << t.nsecsElapsed() / 1e6;
        QThread::sleep(1);
        rss << rssKiB(p.processId());
        p.kill();
        p.waitForFinished();
    }
    std::sort(startMs.begin(), startMs.end());
    std::sort(rss.begin(), rss.end());
    out << "runs: " << runs << "\n";
    out << "start-up to windows created (ms): median " << startMs.at(runs / 2) << ", min " << startMs.first()
        << ", max " << startMs.last() << "\n";
    out << "idle resident memory (MiB): median " << rss.at(runs / 2) / 1024.0 << "\n";
    return 0;
}
