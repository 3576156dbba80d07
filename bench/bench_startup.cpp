// Start-up time and memory of the tray app, beside a bare Qt Quick program drawn the same way
// (software scene graph, two windows created hidden). Run on an X server with a window
// manager, e.g.
//   tests/support/with-x11.sh build/bench/bench_startup [RUNS [WORDS [PROGRAM]]]
// Start-up is measured from process start until both windows exist on the X server (the
// event loop is running by then); idle memory is the resident set 1 s later, with both
// windows hidden. Then, in one more run of the app, the launcher is shown by its shortcut
// (Ctrl+Alt+Space through XTEST) and the resident set read again; WORDS words of
// shared/bench-data/words-10k.txt (default 3000, 0 leaves it out) are typed into its bar
// letter by letter, each cleared again with Ctrl+A and Backspace, and the resident set read
// once more, and again once the shortcut has hidden the launcher. PROGRAM (default the built
// app) lets an older build be measured beside this one.
// Each app run gets a temporary HOME, so no settings of the user's own come into it.
// WORDLARK_BENCH_MAPPINGS=N adds the N mappings that hold most memory to the shown figures.
#include "support/ProcStatus.h"
#include "support/X11Probe.h"
#include "support/XTestKeys.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace wl::bench;

namespace {

QString mib(qint64 kib)
{
    return QString::number(double(kib) / 1024.0, 'f', 1);
}

// The mappings that hold most of the resident set, largest first: "[heap]", "[anon]" (other
// anonymous memory: thread arenas and stacks, the JavaScript heap) and the files.
QString topMappings(qint64 pid, int count)
{
    QFile f(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QHash<QByteArray, qint64> rss;
    QByteArray name;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("Rss:")) {
            rss[name] += line.mid(4).trimmed().split(' ').first().toLongLong();
        } else if (!line.isEmpty() && line.contains('-') && !line.endsWith(" kB") && !line.startsWith("VmFlags")) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            name = fields.size() > 5 ? fields.mid(5).join(' ') : QByteArrayLiteral("[anon]");
        }
    }
    QList<std::pair<qint64, QByteArray>> sorted;
    for (auto it = rss.cbegin(); it != rss.cend(); ++it)
        sorted.append({it.value(), it.key()});
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QString out;
    for (qsizetype i = 0; i < std::min<qsizetype>(count, sorted.size()); ++i)
        out += QStringLiteral("    %1 MiB  %2\n")
                   .arg(mib(sorted[i].first), 5)
                   .arg(QString::fromLocal8Bit(sorted[i].second));
    return out;
}

// The bare program: what any Qt Quick app of two hidden windows costs before its own work.
int bareWindows(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(QByteArrayLiteral("import QtQuick\n"
                                      "QtObject {\n"
                                      "  property Window a: Window { title: 'translator-app'; width: 640; height: 80\n"
                                      "    Rectangle { anchors.fill: parent; radius: 7; Text { text: 'Wordlark' } } }\n"
                                      "  property Window b: Window { title: 'pick'; width: 320; height: 80\n"
                                      "    Rectangle { anchors.fill: parent; radius: 7 } }\n"
                                      "}\n"));
    if (engine.rootObjects().isEmpty())
        return 1;
    for (QObject *o : {engine.rootObjects().first()->property("a").value<QObject *>(),
                       engine.rootObjects().first()->property("b").value<QObject *>()})
        if (auto *w = qobject_cast<QQuickWindow *>(o))
            w->create();
    return app.exec();
}

constexpr xcb_keysym_t kControl = 0xffe3, kAlt = 0xffe9, kSpace = 0x20, kBackSpace = 0xff08, kA = 0x61;

struct Started {
    double ms = -1;
    qint64 pid = 0;
};

// Starts `program` and waits until both windows exist.
Started startAndWait(QProcess &p, const QString &program, const QStringList &args, wl::test::X11Probe &probe)
{
    p.setProgram(program);
    p.setArguments(args);
    QElapsedTimer t;
    t.start();
    p.start();
    if (!p.waitForStarted())
        return {};
    while (t.elapsed() < 10000) {
        if (!probe.findByTitle(QStringLiteral("translator-app"), p.processId()).isEmpty()
            && !probe.findByTitle(QStringLiteral("pick"), p.processId()).isEmpty())
            return {t.nsecsElapsed() / 1e6, p.processId()};
        QThread::usleep(500);
    }
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--bare-windows") == 0)
        return bareWindows(argc, argv);
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int words = argc > 2 ? std::max(0, atoi(argv[2])) : 3000;
    const QString program =
        argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark");
    // WORDLARK_BENCH_MAPPINGS=N lists the N largest mappings with each figure of the app shown.
    const int mappings = qEnvironmentVariableIntValue("WORDLARK_BENCH_MAPPINGS");
    QTextStream out(stdout);
    wl::test::X11Probe probe;
    if (!probe.connected()) {
        out << "bench_startup: needs an X server (run it through tests/support/with-x11.sh)\n";
        return 2;
    }
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));

    // Start-up and idle memory, the app and the bare program taking turns.
    struct Figures {
        QList<double> startMs;
        QList<qint64> rss;
    } wordlark, bare;
    for (int i = 0; i < runs; ++i) {
        for (auto [figures, bareRun] : {std::pair{&wordlark, false}, std::pair{&bare, true}}) {
            QProcess p;
            p.setProcessEnvironment(env);
            const Started s = bareRun
                ? startAndWait(p, QCoreApplication::applicationFilePath(), {QStringLiteral("--bare-windows")}, probe)
                : startAndWait(p, program, {}, probe);
            if (s.ms < 0) {
                out << "bench_startup: " << (bareRun ? "the bare program" : program) << " did not create its windows\n";
                return 1;
            }
            figures->startMs << s.ms;
            QThread::sleep(1);
            figures->rss << rssKiB(s.pid);
            p.kill();
            p.waitForFinished();
        }
    }
    for (Figures *f : {&wordlark, &bare}) {
        std::sort(f->startMs.begin(), f->startMs.end());
        std::sort(f->rss.begin(), f->rss.end());
    }
    const auto median = [](const auto &list) { return list.at(list.size() / 2); };
    out << "runs: " << runs << "\n";
    out << "start-up to windows created (ms): median " << median(wordlark.startMs) << ", min "
        << wordlark.startMs.first() << ", max " << wordlark.startMs.last() << "; bare Qt Quick program: median "
        << median(bare.startMs) << ", min " << bare.startMs.first() << " (ratio of medians "
        << QString::number(median(wordlark.startMs) / median(bare.startMs), 'f', 2) << ")\n";
    out << "idle resident memory, windows hidden (MiB): median " << mib(median(wordlark.rss))
        << "; bare Qt Quick program " << mib(median(bare.rss)) << "\n";
    out.flush();

    // Shown, then after typing.
    QProcess p;
    p.setProcessEnvironment(env);
    const Started s = startAndWait(p, program, {}, probe);
    if (s.ms < 0)
        return 1;
    XTestKeys keys;
    QElapsedTimer t;
    t.start();
    bool shown = false;
    // The shortcut is registered a moment after start-up.
    while (!shown && t.elapsed() < 20000) {
        keys.chord({kControl, kAlt}, kSpace);
        QElapsedTimer w;
        w.start();
        while (!shown && w.elapsed() < 1000) {
            for (const auto &win : probe.findByTitle(QStringLiteral("translator-app"), s.pid))
                shown = shown || win.mapped;
            QThread::usleep(2000);
        }
    }
    if (!shown) {
        out << "bench_startup: the launcher did not show\n";
        return 1;
    }
    QThread::sleep(1);
    out << "shown resident memory (MiB): " << mib(rssKiB(s.pid)) << " (anonymous " << mib(statusKiB("RssAnon", s.pid))
        << ", file-backed " << mib(statusKiB("RssFile", s.pid)) << ")\n"
        << topMappings(s.pid, mappings);
    out.flush();
    if (words == 0) {
        p.kill();
        p.waitForFinished();
        return 0;
    }

    QFile list(QStringLiteral(WORDLARK_BENCH_DATA "/words-10k.txt"));
    if (!list.open(QIODevice::ReadOnly)) {
        out << "bench_startup: cannot read " << list.fileName() << "\n";
        return 2;
    }
    QList<QByteArray> wordList;
    for (const QByteArray &line : list.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            wordList << line.trimmed();
    // Letters at a quick typist's pace (one every 8 ms), most of them a lookup of their own.
    int letters = 0;
    for (int i = 0; i < words; ++i) {
        for (char c : wordList.at((i * 3) % wordList.size())) {
            if (c < 'a' || c > 'z')
                continue;
            keys.chord({}, xcb_keysym_t(c));
            keys.sync();
            ++letters;
            QThread::usleep(8000);
        }
        keys.chord({kControl}, kA);
        keys.chord({}, kBackSpace);
        keys.sync();
        QThread::usleep(8000);
    }
    QThread::sleep(2);
    out << "resident memory after " << words << " typed words (" << letters << " letters) (MiB): " << mib(rssKiB(s.pid))
        << " (anonymous " << mib(statusKiB("RssAnon", s.pid)) << ", file-backed " << mib(statusKiB("RssFile", s.pid))
        << ")\n"
        << topMappings(s.pid, mappings);
    out.flush();
    // Hidden again, as the app then waits in the tray.
    keys.chord({kControl, kAlt}, kSpace);
    QElapsedTimer hiding;
    hiding.start();
    while (hiding.elapsed() < 5000) {
        bool mapped = false;
        for (const auto &win : probe.findByTitle(QStringLiteral("translator-app"), s.pid))
            mapped = mapped || win.mapped;
        if (!mapped)
            break;
        QThread::usleep(2000);
    }
    QThread::sleep(1);
    out << "resident memory hidden again (MiB): " << mib(rssKiB(s.pid)) << " (anonymous "
        << mib(statusKiB("RssAnon", s.pid)) << ", file-backed " << mib(statusKiB("RssFile", s.pid)) << ")\n";
    p.kill();
    p.waitForFinished();
    return 0;
}
