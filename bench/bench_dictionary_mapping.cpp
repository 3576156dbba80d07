// Mapping the dictionary file versus reading it through SQLite's small page cache: resident
// memory (what users see in their system monitor; mapped pages count once touched) and word
// lookup latency, each way in a fresh process, for the 10k-word list: an exact lookup of every
// word and a prefix lookup of its first three letters, twice (cold process, then warm).
//   build/bench/bench_dictionary_mapping
#include "engine/DictionaryDatabase.h"
#include "engine/DictionaryLocation.h"
#include "engine/LookupEngine.h"
#include "support/ProcStatus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <algorithm>

using namespace wl;
using namespace wl::bench;

namespace {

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
        QList<double> words_us, prefixes_us;
        for (const QByteArray &w : words) {
            for (int prefix = 0; prefix < 2; ++prefix) {
                QElapsedTimer t;
                t.start();
                engine.lookup(LookupRequest{QStringLiteral("translation"), QStringLiteral("prefix"), QString(),
                                            QString(), prefix ? w.left(3) : w});
                (prefix ? prefixes_us : words_us) << t.nsecsElapsed() / 1e3;
            }
        }
        out << QStringLiteral("%1 %2: words median %3 us p99 %4 us; 3-letter prefixes median %5 us p99 %6 us; "
                              "resident %7 MiB (+%8 MiB)\n")
                   .arg(mode, pass == 0 ? QStringLiteral("cold") : QStringLiteral("warm"))
                   .arg(percentile(words_us, 0.5), 0, 'f', 0)
                   .arg(percentile(words_us, 0.99), 0, 'f', 0)
                   .arg(percentile(prefixes_us, 0.5), 0, 'f', 0)
                   .arg(percentile(prefixes_us, 0.99), 0, 'f', 0)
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
