// The notebook as the windows use it: saves under the dictionary's base form, the review
// page's state and answers, the lookup history and its setting, the launcher counting only
// the answers that stay on show, and the pick window's word and sentence.
#include "assistant/EngineLookupService.h"
#include "assistant/FrontEnd.h"
#include "assistant/SettingStore.h"
#include "assistant/VocabStore.h"
#include "engine/LookupEngine.h"
#include "support/DictionaryFixture.h"
#include "support/FakeHostChannel.h"
#include "views/pick/PickController.h"
#include "vocab/VocabNotebook.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace wl;
using wl::test::DictionaryFixture;
using wl::test::FakeHostChannel;

// A test that writes a notebook takes its own file from freshPath(), so entries and counts from
// one test cannot reach another, while the dictionary engine is built once and shared. The store
// answers through signals, so a test waits on a QSignalSpy and then opens the same file through a
// second VocabNotebook to see what was really written.
class TestVocabStore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared before m_engine, so reverse destruction order drops this class's hold on the engine
    // before the fixture goes.
    DictionaryFixture m_fixture; // holds the dictionary's folder
    QString m_dictionary;
    std::shared_ptr<const LookupEngine> m_engine;
    int m_books = 0;

    // Only makes the name; whoever opens the path creates the file. The counter is raised first,
    // giving book1.sqlite, book2.sqlite and so on, and no number comes twice, so each data row
    // starts without earlier entries.
    QString freshPath() { return m_dir.filePath(QStringLiteral("book%1.sqlite").arg(++m_books)); }
    std::unique_ptr<VocabNotebook> open(const QString &path)
    {
        auto book = VocabNotebook::open(path);
        // qFatal ends the whole run. QVERIFY is no choice here: on failure it executes a plain
        // return, which a function with a return value cannot have.
        if (!book)
            qFatal("%s", qPrintable(book.error()));
        // The caller owns the notebook. In an expression such as **open(path)->find(word) it is a
        // temporary, so the entry has to be copied out within that same statement.
        return std::move(*book);
    }

private slots:
    void initTestCase()
    {
        DictionaryFixture &fixture = m_fixture;
        fixture.add(DictionaryFixture::English{
            "run", 300, "rʌn", {{"v.", {"跑", "奔跑"}, false}, {"n.", {"跑步"}, false}}, {}});
        // Has its own entry with its own meaning, yet names "run" as its base in the last field.
        // Saving "running" must therefore show run's phonetic and meaning, not 赛跑.
        fixture.add(DictionaryFixture::English{"running", 900, "ˈrʌnɪŋ", {{"n.", {"赛跑"}, false}}, "run"});
        fixture.add(DictionaryFixture::English{"sketch", 4000, "sketʃ", {{"n.", {"草图"}, false}}, {}});
        m_dictionary = fixture.write();
        m_engine = std::make_shared<const LookupEngine>(m_dictionary);
    }

    void savesUnderTheBaseFormWithItsEntry_data()
    {
        QTest::addColumn<QString>("met");
        QTest::addColumn<QString>("word");
        // The spelling that was met, and empty when it differs from the base in case only, as with
        // "Run".
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("phonetic");
        QTest::addColumn<QString>("meaning");
        // clang-format off
        QTest::newRow("a form") << "running" << "run" << "running" << "rʌn" << "v. 跑；奔跑\nn. 跑步";
        QTest::newRow("the base") << "Run" << "run" << "" << "rʌn" << "v. 跑；奔跑\nn. 跑步";
        // The fixture has no entry for "sketched", so the base has to be derived from the
        // spelling.
        QTest::newRow("regular inflection") << "sketched" << "sketch" << "sketched" << "sketʃ" << "n. 草图";
        QTest::newRow("unknown word: as given") << "zyzzyva" << "zyzzyva" << "" << "/given/" << "given meaning";
        // clang-format on
    }
    void savesUnderTheBaseFormWithItsEntry()
    {
        QFETCH(QString, met);
        QFETCH(QString, word);
        QFETCH(QString, form);
        QFETCH(QString, phonetic);
        QFETCH(QString, meaning);
        FakeHostChannel host;
        const QString path = freshPath();
        VocabStore store(host, path, m_engine);
        QSignalSpy saved(&store, &VocabStore::saved);
        store.setCurrentWord(met);
        QVERIFY(!store.currentSaved());
        // The given phonetic and meaning differ from the dictionary's, so the comparisons below
        // tell which source won. Only the unknown word keeps the given ones.
        store.save(
            {{"word", met}, {"phonetic", "/given/"}, {"meaning", "given meaning"}, {"context", "It is " + met + "."}});
        QTRY_COMPARE(saved.size(), 1);
        QCOMPARE(saved[0][0].toString(), word);
        QCOMPARE(saved[0][1].toBool(), true);
        // True although the current word is still the met form, such as "running", while the entry
        // is filed under "run".
        QVERIFY(store.currentSaved());
        // The first star unwraps the result of the query, the second the entry found; a word
        // missing from the file would have none.
        const VocabEntry e = **open(path)->find(word);
        QCOMPARE(e.form, form);
        QCOMPARE(e.phonetic, phonetic);
        QCOMPARE(e.meaning, meaning);
        QCOMPARE(e.context, "It is " + met + ".");
        // Another window asking about the same word learns it is saved.
        VocabStore other(host, path, m_engine);
        QSignalSpy known(&other, &VocabStore::currentWordUpdated);
        other.setCurrentWord(met);
        QTRY_VERIFY(other.currentSaved());
    }

    void aNotebookThatCannotBeOpenedSaysWhy()
    {
        FakeHostChannel host;
        // A plain file used as a folder in the path makes opening fail without relying on folder
        // permissions.
        QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        VocabStore store(host, blocker.fileName() + QStringLiteral("/book.sqlite"), m_engine);
        QSignalSpy saved(&store, &VocabStore::saved);
        store.save({{"word", "run"}});
        // Failure is reported through the same signal as success, so a caller waiting for saved()
        // gets its answer either way.
        QTRY_COMPARE(saved.size(), 1);
        QCOMPARE(saved[0][1].toBool(), false);
        QVERIFY(!store.error().isEmpty());
        QVERIFY(!store.currentSaved());
    }

    void reviewPageStateAndAnswers()
    {
        FakeHostChannel host;
        const QString path = freshPath();
        {
            auto book = open(path);
            // Entries are written straight to the notebook with past times, which the store's own
            // calls offer no way to pass.
            const QDateTime t = QDateTime::currentDateTimeUtc().addDays(-10);
            QVERIFY(book->save({"alpha", {}, "ˈælfə", "n. 阿尔法", "Alpha comes first.", {}, t}));
            QVERIFY(book->save({"beta", {}, {}, {}, {}, {}, t.addSecs(1)}));
            QVERIFY(book->review("alpha", Grade::Good, t.addSecs(60))); // due 7 days ago
        }
        VocabStore store(host, path, m_engine);
        QSignalSpy card(&store, &VocabStore::cardUpdated);
        store.refresh();
        QTRY_VERIFY(store.loaded());
        QVERIFY(store.hasCard());
        // beta has been due for ten days and alpha for seven, so beta comes first.
        QCOMPARE(store.word(), QStringLiteral("beta")); // new, due since it was added
        QCOMPARE(store.dueCount(), 2);
        QCOMPARE(store.total(), 2);
        // One interval in days for each answer from 1 to 4, so answer n sits at index n - 1.
        // Answer 3 gives 3 days, which is also how alpha, graded Good ten days ago, came to be due
        // 7 days ago.
        QCOMPARE(store.intervals(), (QVariantList{1, 1, 3, 16}));
        QCOMPARE(store.days()->rowCount(), VocabStore::historyDays);
        // The last row is today, so historyDays - 11 is ten days ago. The review lies 60 s after
        // that moment and near midnight falls on the next row, hence the sum of both.
        QCOMPARE(
            store.days()->data(store.days()->index(VocabStore::historyDays - 11), ReviewDaysModel::CountRole).toInt()
                + store.days()
                      ->data(store.days()->index(VocabStore::historyDays - 10), ReviewDaysModel::CountRole)
                      .toInt(),
            1);

        // Out of range, or no card: nothing happens.
        QSignalSpy answered(&store, &VocabStore::answered);
        store.answer(0);
        store.answer(5);
        // A signal that must not come cannot be waited for, so the test allows it some time
        // instead.
        QTest::qWait(50);
        QCOMPARE(answered.size(), 0);

        store.reveal();
        QVERIFY(store.revealed());
        store.answer(3);
        store.answer(3); // a second press while the first is written: ignored
        QTRY_COMPARE(answered.size(), 1);
        QCOMPARE(answered[0][0].toBool(), true);
        QCOMPARE(store.word(), QStringLiteral("alpha"));
        QVERIFY(!store.revealed()); // a new card starts hidden
        // The mark covers "Alpha" in "Alpha comes first.": start 0, length 5. The saved word is
        // "alpha", so the search ignores case.
        QCOMPARE(store.markStart(), 0);
        QCOMPARE(store.markLength(), 5);
        QCOMPARE(store.phonetic(), QStringLiteral("ˈælfə"));
        QVERIFY(store.intervals().at(2).toInt() > 3); // overdue and remembered: a long step
        // Answered without reveal(), which is therefore no precondition of answer().
        store.answer(1);
        QTRY_COMPARE(answered.size(), 2);
        QVERIFY(!store.hasCard());
        QVERIFY(store.nextDue().isValid());
        QCOMPARE((**open(path)->find("beta")).card.reps, 1);
        QCOMPARE((**open(path)->find("alpha")).card.lapses, 1);
        QCOMPARE(
            store.days()->data(store.days()->index(VocabStore::historyDays - 1), ReviewDaysModel::CountRole).toInt(),
            2);
        // The level is a scale of its own: two reviews give level 1.
        QCOMPARE(
            store.days()->data(store.days()->index(VocabStore::historyDays - 1), ReviewDaysModel::LevelRole).toInt(),
            1);
    }

    void historyFollowsItsSetting()
    {
        FakeHostChannel host;
        const QString path = freshPath();
        VocabStore store(host, path, m_engine);
        QSignalSpy recorded(&store, &VocabStore::lookupRecorded);
        // On when the settings file says nothing.
        QVERIFY(store.historyEnabled());
        store.recordLookup("run", "pick");
        QTRY_COMPARE(recorded.size(), 1);
        QCOMPARE(*open(path)->historyCount("run"), 1);

        // Switched off: stored and saved in the settings file, and nothing is counted.
        store.setHistoryEnabled(false);
        QVERIFY(!store.historyEnabled());
        // The property changes at once but the settings file is written later, so only this check
        // has to wait.
        QTRY_COMPARE(host.state().saved.value(SettingStore::storePath).value(VocabStore::historyKey),
                     QJsonValue(false));
        store.recordLookup("run", "pick");
        QTest::qWait(100);
        QCOMPARE(*open(path)->historyCount("run"), 1);

        // Switched on in the other window: this one reads the setting afresh before counting.
        host.state().stores[SettingStore::storePath].insert(VocabStore::historyKey, true);
        store.recordLookup("run", "launcher");
        // The count goes from 1 to 2, so the lookup made while the history was off sent no signal
        // either.
        QTRY_COMPARE(recorded.size(), 2);
        QVERIFY(store.historyEnabled());
        QCOMPARE(*open(path)->historyCount("run"), 2);

        QSignalSpy cleared(&store, &VocabStore::historyCleared);
        store.clearHistory();
        QTRY_COMPARE(cleared.size(), 1);
        QCOMPARE(cleared[0][0].toBool(), true);
        QCOMPARE(*open(path)->historyCount("run"), 0);
    }

    // Typing "running" looks up r, ru, run, … on the way: only the answer left on show counts.
    void theLauncherCountsTheAnswerLeftOnShow()
    {
        FakeHostChannel host(QStringLiteral("main"));
        // FrontEnd's constructor takes no notebook path, so the host has to carry it beforehand.
        host.vocabPath = freshPath();
        EngineLookupService builtIn(m_engine);
        FrontEnd fe(host, &builtIn);
        QSignalSpy recorded(fe.vocab(), &VocabStore::lookupRecorded);
        for (const char *typed : {"r", "ru", "run", "runn", "runni", "running"}) {
            fe.translate()->update(QString::fromLatin1(typed));
            fe.translate()->query(QString::fromLatin1(typed));
            // The pause must stay below FrontEnd::lookupSettleMs, or a prefix such as "run" would
            // count as left on show.
            QTest::qWait(30);
        }
        // Answers arrive later than the typing, so answerInput() is checked to be sure the one on
        // show belongs to the last text.
        QTRY_VERIFY(fe.translate()->isWord() && fe.translate()->answerInput() == QLatin1String("running"));
        QTRY_COMPARE_WITH_TIMEOUT(recorded.size(), 1, FrontEnd::lookupSettleMs + 3000);
        // Lookups are recorded under the spelling looked up, unlike saves, which go to the base
        // form; "run" stays at 0 below.
        QCOMPARE(recorded[0][0].toString(), QStringLiteral("running"));
        // One more settling period, so that a late second record would be noticed.
        QTest::qWait(FrontEnd::lookupSettleMs + 200);
        QCOMPARE(recorded.size(), 1);
        auto book = open(host.vocabPath);
        QCOMPARE(*book->historyCount("running"), 1);
        QCOMPARE(*book->historyCount("run"), 0);
        QCOMPARE(fe.vocab()->currentWord(), QStringLiteral("running"));
    }

    void pickWordOfCapture_data()
    {
        QTest::addColumn<QString>("captured");
        QTest::addColumn<QString>("word");
        // clang-format off
        QTest::newRow("as is") << "running" << "running";
        QTest::newRow("spaces") << "  running \n" << "running";
        // Trimming goes on past the first mark: the closing quote and then the comma both go.
        QTest::newRow("punctuation") << "“running,”" << "running";
        QTest::newRow("inner apostrophe kept") << "'don't'" << "don't";
        // Only the ends are trimmed, so the space inside the phrase stays.
        QTest::newRow("phrase") << "(give up)" << "give up";
        QTest::newRow("nothing left") << "...!" << "";
        // clang-format on
    }
    void pickWordOfCapture()
    {
        QFETCH(QString, captured);
        QFETCH(QString, word);
        QCOMPARE(PickController::wordOfCapture(captured), word);
    }
};

QTEST_GUILESS_MAIN(TestVocabStore)
#include "tst_vocabstore.moc"
