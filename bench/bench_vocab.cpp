// The vocabulary notebook's three figures, with 10,000 words in it (shared/bench-data/
// words-10k.txt, each with a sentence and a meaning, every other one reviewed):
//  1. saving from the launcher: the time the save takes on the UI thread (the store hands the
//     write to its worker), and the time until the worker reports it written;
//  2. the review page opening: from creating the page until the first frame showing the card
//     due and the history grid has been drawn;
//  3. `wordlark-cli vocab list --json`: the whole process, start to exit.
// Run:  build/bench/bench_vocab [rounds]   (offscreen; no X server needed)
#include "assistant/FrontEnd.h"
#include "assistant/VocabStore.h"
#include "engine/DictionaryLocation.h"
#include "engine/LookupEngine.h"
#include "support/FakeHostChannel.h"
#include "vocab/VocabNotebook.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <functional>

// Declared by hand because main() calls it directly. It stands before the unnamed namespace, since
// a declaration inside would name a different, internal function and the call would not link.
void qml_register_types_Wordlark();

using namespace wl;

namespace {

// Takes the list by value, so sorting leaves the caller's samples in order. With an even count the
// upper of the two middle values is returned: for 10 rounds that is v[5], the sixth smallest.
double median(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
// Runs the event loop until `done` (woken by every event, so nothing waits on a poll period).
bool waitFor(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        // Looked at only while `done` is false, so a condition that comes true late still counts
        // as success.
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
    }
    return true;
}

double maximum(const QList<double> &v)
{
    // On an empty list max_element gives end(), which must not be read; 0 stands in.
    return v.isEmpty() ? 0 : *std::max_element(v.begin(), v.end());
}

QStringList benchWords()
{
    QFile f(QStringLiteral(WORDLARK_BENCH_DATA "/words-10k.txt"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(f.fileName()));
    QStringList words;
    // A final newline leaves an empty last piece after the split, which is dropped here; trimmed()
    // also takes off a '\r'.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            words << QString::fromUtf8(line.trimmed());
    return words;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be in the environment before the QGuiApplication is constructed, which picks its
    // platform plugin then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Has to come before the first QQuickWindow is made; software rendering needs no GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    // atoi gives 0 for text that is no number, so such an argument means one round.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;

    QTemporaryDir dir;
    // Set before defaultPath() is asked, and inherited by the wordlark-cli processes started in
    // part 3.
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    const QString path = VocabNotebook::defaultPath();
    const QStringList words = benchWords();
    {
        auto book = VocabNotebook::open(path);
        if (!book)
            qFatal("%s", qPrintable(book.error()));
        QList<VocabEntry> entries;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (qsizetype i = 0; i < words.size(); ++i) {
            VocabEntry e;
            e.word = words[i];
            e.phonetic = QStringLiteral("ˈsʌmθɪŋ");
            e.meaning = QStringLiteral("n. 某物；重要的人\npron. 某事");
            e.context = QStringLiteral("It was %1, or so the letter said, that changed everything.").arg(words[i]);
            // Spreads the words over days 400 to 11 before now: word 0 gets 400 days ago, word 389
            // gets 11, and word 390 starts again at 400.
            e.added = now.addDays(-400 + int(i % 390));
            // Just the odd indices get a card and review dates. For i = 41, added 359 days ago,
            // the last review falls 3 days later and the interval is 4 days, so it fell due 352
            // days ago. For i = 389 the due date is still 27 days ahead.
            if (i % 2) {
                e.card = {3.17 + double(i % 40), 5.3, 1 + int(i % 7), int(i % 3)};
                e.lastReview = e.added.addDays(2 + int(i % 5));
                e.intervalDays = 3 + int(i % 40);
                // due is kept equal to lastReview plus intervalDays, so the three fields agree.
                e.due = e.lastReview.addDays(e.intervalDays);
            }
            entries << e;
        }
        if (auto r = (*book)->importEntries(entries); !r)
            qFatal("%s", qPrintable(r.error()));
        // A year of answers in the log, for the history grid.
        for (int i = 1; i < 2000; i += 2) {
            // The loop steps through odd indices, the ones given a lastReview above, and dates
            // each answer 2 to 30 days after it: i = 31 gives 2 days.
            const auto found = (*book)->find(words[i]);
            (*book)->review(words[i], Grade::Good, (**found).lastReview.addDays(1 + i % 30));
        }
        out << "notebook: " << *(*book)->count() << " words, " << (*book)->reviewLog()->size() << " answers\n";
    }

    auto engine = std::make_shared<const LookupEngine>(defaultDictionaryPath());
    test::FakeHostChannel host;
    // Set before fe is built on the host, so the path is in place whenever the host is asked for
    // it.
    host.vocabPath = path;
    FrontEnd fe(host);
    VocabStore store(host, path, engine);

    // 1. Saving, as the launcher's Ctrl+S does: the answer's JSON, handed to the store.
    {
        QList<QJsonObject> answers;
        for (int i = 0; i < 200; ++i) {
            LookupRequest request;
            // Words 5000 to 5199 are used, so the word list must hold at least 5,200.
            request.text = words[5000 + i];
            const LookupReply r = engine->lookup(request);
            answers << QJsonDocument::fromJson(r.httpBody()).object();
        }
        QList<double> onUi, written;
        // One spy serves all the saves, so its count grows by one with each and save i is finished
        // at i + 1.
        QSignalSpy saved(&store, &VocabStore::saved);
        for (int i = 0; i < answers.size(); ++i) {
            QElapsedTimer t;
            t.start();
            store.saveAnswer(words[5000 + i], answers[i], QStringLiteral("A sentence around the word."), QString());
            // Read before the event loop runs again, so this is the cost of the call alone. The
            // timer is not restarted, so the written time below includes it.
            onUi << double(t.nsecsElapsed()) / 1e6;
            if (!waitFor([&] { return saved.size() == i + 1; }))
                qFatal("save %d never finished", i);
            written << double(t.nsecsElapsed()) / 1e6;
        }
        out << QStringLiteral("save on the UI thread: median %1 ms, max %2 ms (target < 5 ms); written after median %3 "
                              "ms, max %4 ms\n")
                   .arg(median(onUi), 0, 'f', 3)
                   .arg(maximum(onUi), 0, 'f', 3)
                   .arg(median(written), 0, 'f', 2)
                   .arg(maximum(written), 0, 'f', 2);
    }

    // 2a. The notebook's part alone: refresh until the store has the card and the history.
    {
        QList<double> read;
        for (int round = 0; round < rounds; ++round) {
            // A new spy each round starts from zero signals, so an earlier round's update cannot
            // end the wait.
            QSignalSpy spy(fe.vocab(), &VocabStore::cardUpdated);
            QElapsedTimer t;
            t.start();
            fe.vocab()->refresh();
            if (!waitFor([&] { return spy.size() > 0; }))
                qFatal("refresh never came back");
            read << double(t.nsecsElapsed()) / 1e6;
        }
        out << QStringLiteral("review state read (worker round trip): median %1 ms, max %2 ms\n")
                   .arg(median(read), 0, 'f', 1)
                   .arg(maximum(read), 0, 'f', 1);
    }

    // 2. The review page, made afresh each round, until its first frame with the card is drawn.
    {
        qml_register_types_Wordlark();
        QQmlEngine qml;
        qml.addImportPath(QStringLiteral("qrc:/"));
        QQuickWindow window;
        window.resize(550, 700);
        // Shown once before the rounds, so making the window is in no round's time.
        window.show();
        QList<double> opened, created;
        for (int round = 0; round < rounds; ++round) {
            // Loaded before the timer starts, so the figure covers creating the page and not
            // loading its document.
            QQmlComponent component(&qml, QUrl(QStringLiteral("qrc:/Wordlark/launcher/Glossary.qml")));
            if (component.status() != QQmlComponent::Ready)
                qFatal("%s", qPrintable(component.errorString()));
            bool drawn = false;
            bool ready = false;
            // Frames swapped before the data has arrived do not count: drawn follows ready.
            QMetaObject::Connection frames = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
                if (ready)
                    drawn = true;
            });
            QElapsedTimer t;
            t.start();
            // Initial properties are set before the component completes, so its bindings find
            // frontEnd from the start.
            QObject *made = component.createWithInitialProperties(
                {{QStringLiteral("frontEnd"), QVariant::fromValue(&fe)}, {QStringLiteral("width"), 550}});
            auto *page = qobject_cast<QQuickItem *>(made);
            // An item is drawn only as part of a window's item tree, so without this parent no
            // frame would show the page.
            page->setParentItem(window.contentItem());
            created << double(t.nsecsElapsed()) / 1e6;
            QMetaObject::Connection loaded = QObject::connect(fe.vocab(), &VocabStore::cardUpdated, [&] {
                // fe.vocab() outlives each page and may still hold the last round's card, so ready
                // is set only on a new signal, with both card and full history there.
                ready = fe.vocab()->hasCard() && fe.vocab()->days()->rowCount() == VocabStore::historyDays;
                // Asks for one more frame; if the scene were already drawn, none might follow and
                // the wait would time out.
                if (ready)
                    window.update();
            });
            if (!waitFor([&] { return drawn; }))
                qFatal("the review page never showed its card");
            opened << double(t.nsecsElapsed()) / 1e6;
            // Both lambdas hold references to this round's locals, so they are cut off before
            // those go out of scope.
            QObject::disconnect(frames);
            QObject::disconnect(loaded);
            delete made;
            // Lets events left over from the deleted page run outside the next round's timer.
            QTest::qWait(50);
        }
        out << QStringLiteral("review page opened and drawn with %1 words: median %2 ms, max %3 ms (target < 50 ms);"
                              " of which making the page: median %4 ms\n")
                   .arg(words.size())
                   .arg(median(opened), 0, 'f', 1)
                   .arg(maximum(opened), 0, 'f', 1)
                   .arg(median(created), 0, 'f', 1);
    }

    // 3. The command line.
    {
        QList<double> listed;
        qsizetype bytes = 0;
        for (int round = 0; round < rounds; ++round) {
            QProcess p;
            QElapsedTimer t;
            // Started before the process is, so creating it and loading the program are counted.
            t.start();
            p.start(QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark-cli"),
                    {QStringLiteral("vocab"), QStringLiteral("list"), QStringLiteral("--json")});
            // QProcess gathers the output while it waits, so the child does not block on a full
            // pipe.
            if (!p.waitForFinished(30000) || p.exitCode() != 0)
                qFatal("vocab list failed: %s", p.readAllStandardError().constData());
            listed << double(t.nsecsElapsed()) / 1e6;
            bytes = p.readAllStandardOutput().size();
        }
        out << QStringLiteral("wordlark-cli vocab list --json (%1 KiB): median %2 ms, max %3 ms (target < 200 ms)\n")
                   .arg(bytes / 1024)
                   .arg(median(listed), 0, 'f', 1)
                   .arg(maximum(listed), 0, 'f', 1);
    }
    // The targets are printed but not judged in the exit code; a step that fails ends the run
    // through qFatal.
    return 0;
}
