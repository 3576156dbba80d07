// Keystroke → painted answer on the launcher's translation page, and the page's memory.
// Words of shared/bench-data/words-10k.txt are typed letter by letter into the real page
// (real stores, answers from the built-in dictionary in-process); for every keystroke the
// time runs from the key event until the window has swapped the first frame drawn after the
// answer to that very text was applied (candidates and explanation). When the answer makes
// the page taller, the window grows after that frame and draws once more at its new size.
// Then the resident memory is compared
// before and after 1,000 more lookups typed through the page.
// Run on an X server:  tests/support/with-x11.sh build/bench/bench_translation_page [every-nth-word] [lookups]
// (lookups: how many for the memory figure, default 1000; 0 leaves it out). Under callgrind
// (--collect-atstart=no) only the measured typing is counted.
#include "support/ProcStatus.h"
#include "views/PageHarness.h"

#include "assistant/EngineLookupService.h"
#include "engine/DictionaryDatabase.h"
#include "engine/DictionaryLocation.h"
#include "engine/LookupEngine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include <algorithm>
#include <ctime>
#include <malloc.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

using namespace wl;
using namespace wl::bench;
using namespace wl::test;

namespace {

// CPU time used by the calling thread, in ms.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double percentile(QList<double> v, double p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.at(std::min<qsizetype>(v.size() - 1, qsizetype(p * double(v.size() - 1) + 0.5)));
}

} // namespace

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    const int every = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int memoryLookups = argc > 2 ? std::max(0, atoi(argv[2])) : 1000;

    QFile list(QStringLiteral(WORDLARK_BENCH_DATA "/words-10k.txt"));
    if (!list.open(QIODevice::ReadOnly)) {
        out << "bench_translation_page: cannot read " << list.fileName() << "\n";
        return 2;
    }
    QStringList words;
    for (const QByteArray &line : list.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            words << QString::fromUtf8(line.trimmed());

    const QString db = defaultDictionaryPath(QStringLiteral(WORDLARK_BINARY_DIR "/src"));
    if (db.isEmpty()) {
        out << "bench_translation_page: no dictionary database\n";
        return 2;
    }
    // The app's own road: the built-in dictionary answered in process on a worker thread,
    // read through the page cache as the app reads it.
    DictionaryDatabase::setMappedBytes(0);
    EngineLookupService builtIn(std::make_shared<const LookupEngine>(db));
    PageHarness h(&builtIn);
    if (!h.load()) {
        out << "bench_translation_page: the page did not load\n";
        return 1;
    }
    QQuickWindow *window = h.window.get();
    int swaps = 0;
    QList<double> answerMs; // key event → answer applied (the rest is the frame)
    QList<double> cpuMs;    // CPU time of this (the UI) thread per keystroke, waits left out
    // The keystroke being measured: its clock, the text it makes, and when (ms after the key)
    // its answer was applied and then first shown by a swapped frame (-1 until then).
    QElapsedTimer keyClock;
    QString want;
    bool measuring = false;
    double answeredAt = -1, shownAt = -1;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        ++swaps;
        if (measuring && answeredAt >= 0 && shownAt < 0)
            shownAt = keyClock.nsecsElapsed() / 1e6;
    });
    const auto checkAnswered = [&] {
        TranslateStore &t = h.translate();
        if (!measuring || answeredAt >= 0 || t.loading() || t.inputChanged() || t.input() != want)
            return;
        answeredAt = keyClock.nsecsElapsed() / 1e6;
        window->update(); // a frame comes even if the answer changed nothing on screen
    };
    QObject::connect(&h.translate(), &TranslateStore::loadingUpdated, window, checkAnswered);
    QObject::connect(&h.translate(), &TranslateStore::inputChangedUpdated, window, checkAnswered);
    QObject::connect(&h.translate(), &TranslateStore::inputUpdated, window, checkAnswered);

    // Types one letter; returns ms from the key event to the swap of the first frame drawn
    // after the answer to the text now in the bar was applied.
    const auto typeLetter = [&](QChar c) -> double {
        const double cpuBefore = threadCpuMs();
        answeredAt = shownAt = -1;
        want = h.text() + c;
        measuring = true;
        keyClock.start();
        QTest::keyClick(window, c.toLatin1());
        checkAnswered(); // (an answer that needs no lookup is there at once)
        // Waiting as the app does, asleep until an event comes: a busy wait would take a core
        // from the lookup's worker thread.
        while (shownAt < 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        measuring = false;
        answerMs << answeredAt;
        cpuMs << threadCpuMs() - cpuBefore;
        return shownAt;
    };
    const auto clear = [&] {
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Backspace);
        while (h.translate().loading())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The scripted host keeps every call and log line for tests to read; the app's host
        // keeps none, so they are dropped after every word.
        h.host.calls.clear();
        h.host.logLines.clear();
    };

    // Warm up: fonts, glyph caches, the database's first pages.
    for (int i = 0; i < 20; ++i) {
        for (QChar c : words.at(i))
            typeLetter(c);
        clear();
    }

    // Idle with the caret blinking: frames drawn in one second (only the caret's two changes
    // need one).
    {
        QTest::qWait(500); // fades of the last keystrokes end
        const int before = swaps;
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        out << "idle: " << swaps - before << " frames drawn in 1 s\n";
    }

    QList<double> ms;
    answerMs.clear();
    cpuMs.clear();
    int typedWords = 0;
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i < words.size(); i += every) {
        for (QChar c : words.at(i))
            ms << typeLetter(c);
        clear();
        ++typedWords;
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    out << "keystroke -> frame with the answer, " << ms.size() << " keystrokes (" << typedWords << " words, every "
        << every << "th of the list):\n";
    out << QStringLiteral("  median %1 ms, p90 %2 ms, p99 %3 ms, max %4 ms\n")
               .arg(percentile(ms, 0.5), 0, 'f', 2)
               .arg(percentile(ms, 0.9), 0, 'f', 2)
               .arg(percentile(ms, 0.99), 0, 'f', 2)
               .arg(percentile(ms, 1.0), 0, 'f', 2);
    out << QStringLiteral("  of which key -> answer applied: median %1 ms, p99 %2 ms\n")
               .arg(percentile(answerMs, 0.5), 0, 'f', 2)
               .arg(percentile(answerMs, 0.99), 0, 'f', 2);
    out << QStringLiteral("  UI thread CPU per keystroke (less load-dependent): median %1 ms, p99 %2 ms\n")
               .arg(percentile(cpuMs, 0.5), 0, 'f', 2)
               .arg(percentile(cpuMs, 0.99), 0, 'f', 2);
    out.flush();
    if (memoryLookups == 0)
        return 0;

    // Memory: 1,000 lookups typed through the page (whole words, one lookup each).
    const qint64 before = rssKiB();
    const qint64 anonBefore = statusKiB("RssAnon"), fileBefore = statusKiB("RssFile");
    const struct mallinfo2 heapBefore = mallinfo2();
    int lookups = 0;
    for (int i = 1; lookups < memoryLookups; i += 7) {
        // A whole word typed in one go is one lookup (queries of one turn are merged).
        PageHarness::typeInto(window, words.at(i % words.size()));
        while (h.translate().loading() || h.translate().inputChanged())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ++lookups;
        clear();
    }
    QCoreApplication::processEvents();
    const qint64 after = rssKiB();
    const qint64 anonAfter = statusKiB("RssAnon"), fileAfter = statusKiB("RssFile");
    const struct mallinfo2 heapAfter = mallinfo2();
    out << QStringLiteral("resident memory: %1 MiB before, %2 MiB after %3 lookups (growth %4 MiB)\n")
               .arg(before / 1024.0, 0, 'f', 1)
               .arg(after / 1024.0, 0, 'f', 1)
               .arg(lookups)
               .arg((after - before) / 1024.0, 0, 'f', 2);
    // Anonymous memory is the heaps (malloc's, the JavaScript engine's, caches); file-backed
    // is the mapped libraries, fonts and dictionary pages the lookups touched.
    out << QStringLiteral("  of which anonymous %1 MiB, file-backed %2 MiB\n")
               .arg((anonAfter - anonBefore) / 1024.0, 0, 'f', 2)
               .arg((fileAfter - fileBefore) / 1024.0, 0, 'f', 2);
    out << QStringLiteral("  malloc: in use %1 -> %2 MiB, held from the system %3 -> %4 MiB\n")
               .arg(heapBefore.uordblks / 1048576.0, 0, 'f', 1)
               .arg(heapAfter.uordblks / 1048576.0, 0, 'f', 1)
               .arg((heapBefore.arena + heapBefore.hblkhd) / 1048576.0, 0, 'f', 1)
               .arg((heapAfter.arena + heapAfter.hblkhd) / 1048576.0, 0, 'f', 1);
    return 0;
}
