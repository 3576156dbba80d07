// The notebook on real files: saving and merging, reviews and what is due, the lookup
// history, and the file's safety when a process is killed mid-write or two write at once.
#include "vocab/VocabNotebook.h"

#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <csignal>

using namespace wl;

namespace {

// Drives VocabNotebook directly on SQLite files in a temporary folder: saving, reviewing,
// importing, counting lookups and asking what is due. Times are passed in wherever a schedule is
// checked, so results do not depend on the clock. The last two tests need other processes, so
// main() can also run this binary as a child that does nothing but save words through burst(). One
// child is killed in the middle of its work, and two are set on the same file at once. The parent
// then opens the file and counts what survived.
QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC();
}

// Ends the whole program if the file cannot be opened, so tests use the returned notebook without
// checking it. The caller owns it, and letting it go closes the file.
std::unique_ptr<VocabNotebook> openAt(const QString &path)
{
    auto book = VocabNotebook::open(path);
    if (!book)
        qFatal("cannot open the notebook: %s", qPrintable(book.error()));
    return std::move(*book);
}

// Child modes, run by re-executing this test binary.
int burst(const QString &path, const QString &prefix, int count)
{
    auto book = openAt(path);
    // A negative count saves without end, for the child that is to be killed; the counter still
    // numbers the words so that gaps can be found.
    for (int i = 0; count < 0 || i < count; ++i) {
        VocabNotebook::Save s;
        s.word = prefix + QString::number(i);
        s.context = QStringLiteral("sentence %1 with some length to make the pages fill up faster %2")
                        .arg(i)
                        .arg(QString(200, u'x'));
        if (auto r = book->save(s); !r) {
            // The message goes to stderr and the exit code of 3 fails the parent's check, so a
            // save lost to a busy database does not pass unnoticed.
            fprintf(stderr, "save failed: %s\n", qPrintable(r.error()));
            return 3;
        }
        // Saves the same word at every even i, which makes two children compete for one row. With
        // a count of 150 that is 75 times, for i = 0, 2 and so on up to 148.
        if (i % 2 == 0) {
            VocabNotebook::Save same;
            same.word = QStringLiteral("shared");
            if (auto r = book->save(same); !r) {
                fprintf(stderr, "save failed: %s\n", qPrintable(r.error()));
                return 3;
            }
        }
    }
    return 0;
}

// Asks SQLite itself, apart from the notebook class. If the file cannot be opened or read the
// result is empty, which fails a comparison with ok.
QString integrity(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
    QString out;
    if (sqlite3_step(st) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

} // namespace

class TestVocabNotebook : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The folder lives as long as the test object, so files outlast a single test. Each test takes
    // a file name of its own to start from an empty notebook.
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private slots:
    void defaultPathFollowsXdgDataHome()
    {
        test::TempHome home;
        // The variable belongs to the whole process, so the old value is kept and put back for the
        // tests that follow.
        const QByteArray old = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", "/somewhere/data");
        QCOMPARE(VocabNotebook::defaultPath(),
                 QStringLiteral("/somewhere/data/com.vintral.translator/vocabulary.sqlite"));
        // Without the variable the path falls back to .local/share under the home folder, as the
        // XDG rules say.
        qunsetenv("XDG_DATA_HOME");
        QCOMPARE(VocabNotebook::defaultPath(),
                 home.path() + QStringLiteral("/.local/share/com.vintral.translator/vocabulary.sqlite"));
        if (!old.isEmpty())
            qputenv("XDG_DATA_HOME", old);
    }

    void opensInWalModeAndCreatesItsFolder()
    {
        // Two folder levels are missing, so creating just the last one would not be enough.
        const QString p = m_dir.filePath(QStringLiteral("deep/er/book.sqlite"));
        auto book = openAt(p);
        QVERIFY(QFile::exists(p));
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(p).constData(), &db);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))), QByteArray("wal"));
        sqlite3_finalize(st);
        sqlite3_close(db);
        // Opened again, the schema is there already.
        auto again = VocabNotebook::open(p);
        QVERIFY2(again, qPrintable(again ? QString() : again.error()));
    }

    // Saving a known word is an update: new texts replace old ones, empty ones leave them, and the
    // count goes up while the time it was added stays.
    void savingAgainUpdatesSentenceAndCount()
    {
        auto book = openAt(path("save.sqlite"));
        VocabNotebook::Save first{QStringLiteral("run"),
                                  QStringLiteral("running"),
                                  QStringLiteral("/rʌn/"),
                                  QStringLiteral("v. 跑"),
                                  QStringLiteral("She was running late."),
                                  QStringLiteral("firefox"),
                                  utc("2026-03-01T08:00:00Z")};
        auto a = book->save(first);
        QVERIFY(a);
        QCOMPARE(a->lookups, 1);
        QCOMPARE(a->added, utc("2026-03-01T08:00:00Z"));
        QCOMPARE(a->due, a->added); // a new word is due at once

        // Same base in another case and spacing; new sentence; no phonetic given this time.
        VocabNotebook::Save second{QStringLiteral(" Run "),
                                   QStringLiteral("runs"),
                                   QString(),
                                   QString(),
                                   QStringLiteral("He runs every day."),
                                   QString(),
                                   utc("2026-03-02T08:00:00Z")};
        auto b = book->save(second);
        QVERIFY(b);
        // The spaces and the capital in " Run " are ignored when the word is looked up, so this
        // counts as the second meeting of run.
        QCOMPARE(b->lookups, 2);
        QCOMPARE(b->word, QStringLiteral("run"));
        QCOMPARE(b->form, QStringLiteral("runs"));
        QCOMPARE(b->context, QStringLiteral("He runs every day."));
        // The second save passed no phonetic, meaning or app, and the values of the first remain.
        QCOMPARE(b->phonetic, QStringLiteral("/rʌn/"));
        QCOMPARE(b->meaning, QStringLiteral("v. 跑"));
        QCOMPARE(b->app, QStringLiteral("firefox"));
        QCOMPARE(b->added, a->added);
        QCOMPARE(*book->count(), 1);

        // A form equal to the word is no form.
        auto c = book->save({QStringLiteral("cat"), QStringLiteral("Cat"), {}, {}, {}, {}, {}});
        QVERIFY(c);
        // Cat differs from cat in case alone, so it says nothing new and is stored as empty.
        QCOMPARE(c->form, QString());
    }

    void emptyWordsAreRefused_data()
    {
        QTest::addColumn<QString>("word");
        QTest::newRow("empty") << "";
        QTest::newRow("spaces") << "   ";
        QTest::newRow("line break") << "\n\t";
    }
    // Words are trimmed before they are checked, so blanks count as empty. Each operation that
    // takes a word must refuse, and the count shows that nothing was written.
    void emptyWordsAreRefused()
    {
        QFETCH(QString, word);
        auto book = openAt(path("empty.sqlite"));
        QVERIFY(!book->save({word, {}, {}, {}, {}, {}, {}}));
        QVERIFY(!book->review(word, Grade::Good, {}));
        QVERIFY(!book->remove(word));
        QVERIFY(!book->recordLookup(word, QStringLiteral("pick"), {}));
        QCOMPARE(*book->count(), 0);
    }

    // Follows one word through two answers: Good on 1 January gives 3 days, Good on the day it
    // falls due gives 11. Refused answers, the log and removal are then checked against that
    // state.
    void reviewsScheduleAndLog()
    {
        auto book = openAt(path("review.sqlite"));
        QVERIFY(book->save({QStringLiteral("sketch"), {}, {}, {}, {}, {}, utc("2026-01-01T09:00:00Z")}));
        auto r1 = book->review(QStringLiteral("sketch"), Grade::Good, utc("2026-01-01T10:00:00Z"));
        QVERIFY(r1);
        QCOMPARE(r1->intervalDays, 3);
        QCOMPARE(r1->due, utc("2026-01-04T10:00:00Z"));
        QCOMPARE(r1->card.reps, 1);
        auto r2 = book->review(QStringLiteral("Sketch"), Grade::Good, utc("2026-01-04T10:00:00Z"));
        QVERIFY(r2);
        QCOMPARE(r2->intervalDays, 11);
        QVERIFY(qAbs(r2->card.stability - 10.7389) < 5e-4);

        // Refused, nothing changed: not in the notebook; a time before the last review.
        const auto before = *book->find(QStringLiteral("sketch"));
        QVERIFY(!book->review(QStringLiteral("nosuchword"), Grade::Good, utc("2026-02-01T00:00:00Z")));
        // 3 January lies before the last answer on the 4th, so the elapsed time would be negative.
        QVERIFY(!book->review(QStringLiteral("sketch"), Grade::Easy, utc("2026-01-03T00:00:00Z")));
        const auto after = *book->find(QStringLiteral("sketch"));
        QCOMPARE(after->card.reps, before->card.reps);
        QCOMPARE(after->due, before->due);

        const auto log = book->reviewLog();
        QVERIFY(log);
        QCOMPARE(log->size(), 2);
        // The log row keeps the interval before and after the answer, so the course of a word can
        // be told without its entry.
        QCOMPARE(log->at(1).lastIntervalDays, 3);
        QCOMPARE(log->at(1).intervalDays, 11);

        // Removing a word keeps its answers in the per-day counts.
        QVERIFY(book->remove(QStringLiteral("sketch")));
        // A second removal finds nothing and reports failure, so a mistyped word does not look
        // removed.
        QVERIFY(!book->remove(QStringLiteral("sketch")));
        // Answers are counted by local day, so the first day is taken from the local date. Five
        // days from there reach past the second answer, three days later, in any time zone.
        const QDate first = utc("2026-01-01T10:00:00Z").toLocalTime().date();
        const auto days = book->reviewsPerDay(first, 5);
        QVERIFY(days);
        QCOMPARE(std::accumulate(days->begin(), days->end(), 0), 2);
    }

    void dueOrderAndNextDue()
    {
        auto book = openAt(path("due.sqlite"));
        const QDateTime t0 = utc("2026-05-01T12:00:00Z");
        QVERIFY(book->save({QStringLiteral("alpha"), {}, {}, {}, {}, {}, t0}));
        QVERIFY(book->save({QStringLiteral("beta"), {}, {}, {}, {}, {}, t0.addSecs(60)}));
        // alpha answered easy: 16 days away; beta, still new, is the one due.
        QVERIFY(book->review(QStringLiteral("alpha"), Grade::Easy, t0.addSecs(120)));
        auto next = book->nextDue(t0.addSecs(180));
        // Two questions in one: the outer value says the query worked, the inner one whether a
        // word is due.
        QVERIFY(next && next->has_value());
        QCOMPARE((*next)->word, QStringLiteral("beta"));
        QCOMPARE(*book->dueCount(t0.addSecs(180)), 1);
        QVERIFY(book->review(QStringLiteral("beta"), Grade::Good, t0.addSecs(240)));
        // Nothing due now; the earliest is beta's, three days on.
        next = book->nextDue(t0.addSecs(300));
        QVERIFY(next && !next->has_value());
        // beta was answered 240 seconds after t0 and Good gives 3 days, which comes before alpha's
        // 16.
        QCOMPARE(**book->earliestDue(), t0.addSecs(240).addDays(3));
        // Due from the start of its local day, not only from its hour.
        const QDateTime morning = t0.addSecs(240).addDays(3).toLocalTime().date().startOfDay().toUTC();
        next = book->nextDue(morning);
        QVERIFY(next && next->has_value());
        QCOMPARE((*next)->word, QStringLiteral("beta"));
    }

    // Computes what each grade would give without storing anything or needing an open notebook.
    // The intervals run from again to easy, so a new word shows 1, 1, 3 and 16 days.
    void previewShowsEachAnswersInterval()
    {
        VocabEntry fresh;
        QCOMPARE(VocabNotebook::previewIntervals(fresh, utc("2026-01-01T00:00:00Z")),
                 (std::array<int, 4>{1, 1, 3, 16}));
        VocabEntry learnt;
        learnt.card = {3.173, 5.2824, 1, 0};
        learnt.lastReview = utc("2026-01-01T10:00:00Z");
        const auto later = VocabNotebook::previewIntervals(learnt, utc("2026-01-04T10:00:00Z"));
        // Reviewed 3 days after a first Good, the third answer gives the same 11 days that a real
        // second Good does.
        QCOMPARE(later[2], 11);
        QCOMPARE(later[0], 1);
        QVERIFY(later[1] < later[2] && later[2] < later[3]);
    }

    void historyCountsLookups()
    {
        auto book = openAt(path("history.sqlite"));
        for (int i = 0; i < 3; ++i)
            QVERIFY(book->recordLookup(QStringLiteral("Ephemeral"), QStringLiteral("pick"), {}));
        QCOMPARE(*book->historyCount(QStringLiteral("ephemeral")), 3);
        // A word saved after three lookups starts with them; lookups of a saved word count.
        auto saved = book->save({QStringLiteral("ephemeral"), {}, {}, {}, {}, {}, {}});
        // The save takes over the three earlier lookups and does not add itself as a fourth. A
        // word with no history starts at 1 instead.
        QCOMPARE(saved->lookups, 3);
        QVERIFY(book->recordLookup(QStringLiteral("ephemeral"), QStringLiteral("launcher"), {}));
        // Looking up a saved word raises the count in its entry too, from 3 to 4, so clearing the
        // history cannot lower it.
        QCOMPARE((*book->find(QStringLiteral("ephemeral")))->lookups, 4);
        QVERIFY(book->clearHistory());
        QCOMPARE(*book->historyCount(QStringLiteral("ephemeral")), 0);
        // Clearing the history leaves the notebook alone.
        QCOMPARE((*book->find(QStringLiteral("ephemeral")))->lookups, 4);
    }

    // For a word on both sides, the texts come from the import and the review state from whichever
    // side has more reviews.
    void importMergesKeepingTheLongerHistory()
    {
        auto book = openAt(path("import.sqlite"));
        QVERIFY(book->save({QStringLiteral("run"),
                            {},
                            QStringLiteral("/rʌn/"),
                            QStringLiteral("v. 跑"),
                            QStringLiteral("old"),
                            {},
                            {}}));
        QVERIFY(book->review(QStringLiteral("run"), Grade::Good, utc("2026-01-01T00:00:00Z")));
        QVERIFY(book->review(QStringLiteral("run"), Grade::Good, utc("2026-01-04T00:00:00Z")));
        VocabEntry run; // fewer reviews: the texts come, the state stays
        run.word = QStringLiteral("run");
        run.context = QStringLiteral("new sentence");
        run.card = {3.0, 5.0, 1, 0};
        run.lastReview = utc("2025-12-01T00:00:00Z");
        run.intervalDays = 3;
        VocabEntry fresh;
        fresh.word = QStringLiteral("walk");
        VocabEntry bad; // an empty word fails the whole import
        auto refused = book->importEntries({fresh, bad});
        QVERIFY(!refused);
        // walk stood before the faulty entry in the list, so it must have been undone or not yet
        // written when the import was refused.
        QVERIFY(!(*book->find(QStringLiteral("walk"))).has_value());
        auto summary = book->importEntries({run, fresh});
        QVERIFY(summary);
        QCOMPARE(summary->added, 1);
        QCOMPARE(summary->updated, 1);
        const VocabEntry merged = **book->find(QStringLiteral("run"));
        QCOMPARE(merged.context, QStringLiteral("new sentence"));
        QCOMPARE(merged.phonetic, QStringLiteral("/rʌn/"));
        // The notebook has 2 reviews against 1 in the import, so its count and its 11 days stay,
        // although the sentence was replaced.
        QCOMPARE(merged.card.reps, 2);
        QCOMPARE(merged.intervalDays, 11);
        QVERIFY((*book->find(QStringLiteral("walk"))).has_value());
    }

    // A save that returned must still be there after the process dies, and the file must open
    // without repair. Three rounds on the same file also cover starting from what an earlier kill
    // left behind.
    void killedDuringABurstOfSaves()
    {
        const QString p = path("killed.sqlite");
        for (int round = 0; round < 3; ++round) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--burst"), p, QStringLiteral("r%1-").arg(round), QStringLiteral("-1")});
            // The child is given a count of -1 and would save forever, so its end has to come from
            // the kill.
            QVERIFY(child.waitForStarted());
            // Wait until the child is well into its saves, then kill it without warning.
            auto reader = openAt(p);
            // Asks for the count again and again for up to a minute. The mark rises with the
            // round, 40, 80, 120, because earlier words stay in the file.
            QTRY_VERIFY_WITH_TIMEOUT(*reader->count() > 40 * (round + 1), 60000);
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(10000));
            // Confirms that the signal ended the child. A save that failed would have made it exit
            // normally with code 3.
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            // Closes this process's own connection first, so the check and the reopening meet the
            // file as the killed child left it.
            reader.reset();

            QCOMPARE(integrity(p), QStringLiteral("ok"));
            auto book = openAt(p);
            const auto all = book->list();
            QVERIFY(all);
            // Every word of this round up to the last committed one, none missing between.
            int last = -1;
            // Finds the highest number saved in this round. The prefix holds the round, so r1-7 is
            // not mistaken for a word of round 0, and the number is read from behind the dash.
            for (const VocabEntry &e : *all) {
                if (e.word.startsWith(QStringLiteral("r%1-").arg(round)))
                    last = std::max(last, e.word.mid(e.word.indexOf(u'-') + 1).toInt());
            }
            // Saves were made in order, one after another, so a missing number below the highest
            // would be a save that was reported done and then lost.
            for (int i = 0; i <= last; ++i)
                QVERIFY2((*book->find(QStringLiteral("r%1-%2").arg(round).arg(i))).has_value(),
                         qPrintable(QString::number(i)));
            // And the notebook takes new words afterwards.
            QVERIFY(book->save({QStringLiteral("after%1").arg(round), {}, {}, {}, {}, {}, {}}));
        }
    }

    // Both children write to a file that does not exist yet, so creating the schema is part of the
    // contest too.
    void twoProcessesSavingAtOnce()
    {
        const QString p = path("shared.sqlite");
        QProcess a, b;
        a.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--burst"), p, QStringLiteral("a-"), QStringLiteral("150")});
        b.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--burst"), p, QStringLiteral("b-"), QStringLiteral("150")});
        QVERIFY(a.waitForFinished(120000));
        QVERIFY(b.waitForFinished(120000));
        QCOMPARE(a.exitCode(), 0);
        QCOMPARE(b.exitCode(), 0);
        auto book = openAt(p);
        // 150 words with each prefix, plus the one shared word.
        QCOMPARE(*book->count(), 301);
        // Each process saved "shared" on every other word: 75 + 75 meetings, none lost.
        QCOMPARE((*book->find(QStringLiteral("shared")))->lookups, 150);
    }
};

// Written out by hand because the child mode must be recognised before Qt Test reads the
// arguments; it would reject --burst as an unknown option. A child gets exactly five: program,
// --burst, path, prefix and count.
int main(int argc, char **argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--burst") == 0) {
        QCoreApplication app(argc, argv);
        return burst(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]));
    }
    QCoreApplication app(argc, argv);
    TestVocabNotebook t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_vocabnotebook.moc"
