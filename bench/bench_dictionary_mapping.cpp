// Mapping the dictionary file versus reading it through SQLite's small page cache: resident
// memory (what users see in their system monitor; mapped pages count once touched) and word
// lookup latency, each way in a fresh process, for the 10k-word list: an exact lookup of every
// word and a prefix lookup of its first three letters, twice (cold process, then warm).
//   build/bench/bench_dictionary_mapping
#include "engine/DictionaryDatabase.h"
#include "engine/DictionaryLocation.h"
#include "engine/LookupEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <algorithm>

using namespace wl;

namespace {

qint64 rssKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

double percentile(QList<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(std::min<qsizetype>(v.size() - 1, qsizetype(p * double(v.size() - 1) + 0.5)));
}

int runOne(const QString &mode, QTextStream &out)
{
    QFile list(QStringLiteral(WORDLARK_BENCH_DATA "/words-10k.txt"));
    if (!list.open(QIODevice::ReadOnly))
        return 2;
    QList<QByteArray> words;
    for (const QByteArray &line : list.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            words << line.trimmed();
    const QString db = defaultDictionaryPath(QStringLiteral(WORDLARK_BINARY_DIR "/src"));
    if (db.isEmpty())
        return 2;
    DictionaryDatabase::setMappedBytes(mode == QLatin1String("mapped") ? DictionaryDatabase::kDefaultMappedBytes : 0);
    LookupEngine engine(db, nullptr, 0); // no answer cache: every lookup reads the database
    if (!engine.ensureOpen())
        return 2;
    const qint64 start = rssKiB();
    for (int pass = 0; pass < 2; ++pass) {
        QList<double> us;
        for (const QByteArray &w : words) {
            for (const QByteArray &q : {w, w.left(3)}) {
                QElapsedTimer t;
                t.start();
                engine.lookup(LookupRequest{QStringLiteral("translation"), QStringLiteral("prefix"),
                                            QString(), QString(), q});
                us << t.nsecsElapsed() / 1e3;
            }
        }
        out << QStringLiteral("%1 %2: %3 lookups, median %4 us, p99 %5 us; resident %6 MiB (+%7 MiB)\n")
                   .arg(mode, pass == 0 ? QStringLiteral("cold") : QStringLiteral("warm"))
                   .arg(us.size())
                   .arg(percentile(us, 0.5), 0, 'f', 0)
                   .arg(percentile(us, 0.99), 0, 'f', 0)
                   .arg(rssKiB() / 1024.0, 0, 'f', 1)
                   .arg((rssKiB() - start) / 1024.0, 0, 'f', 1);
        out.flush();
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc > 1)
        return runOne(QString::fromLatin1(argv[1]), out);
    for (const char *mode : {"mapped", "read"}) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode)});
        p.waitForFinished(-1);
        if (p.exitCode() != 0)
            out << mode << ": failed (" << p.exitCode() << ")\n";
    }
    return 0;
}
