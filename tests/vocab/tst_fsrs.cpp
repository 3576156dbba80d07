// The scheduler against reference values worked out by hand from the published FSRS-5
// formulas and default weights (desired retention 0.9, whole days, no learning steps).
#include "vocab/Fsrs.h"

#include <QTest>

using namespace wl;

// Feeds answer histories, stabilities and grade names to the scheduler's functions and compares
// the results with fixed tables. Each table lives in a `_data` slot, which Qt Test runs before the
// slot of the same name, calling that slot once per row. Only the history test carries state: the
// card returned by one review is the input of the next, so an early error shows in the final
// numbers.
class TestFsrs : public QObject
{
    Q_OBJECT

private slots:
    void sequences_data()
    {
        // answers: "days:grade" in order; days = whole days since the previous answer (the
        // first answer's are ignored).
        QTest::addColumn<QString>("answers");
        QTest::addColumn<double>("stability");
        QTest::addColumn<double>("difficulty");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("lapses");
        // A first "again" is not a lapse. The stability of 0.4026 would round to 0 days, but the
        // interval is never below 1.
        QTest::newRow("first again") << "0:again" << 0.4026 << 7.1949 << 1 << 0;
        QTest::newRow("first hard") << "0:hard" << 1.1839 << 6.4883 << 1 << 0;
        QTest::newRow("first good") << "0:good" << 3.1730 << 5.2824 << 3 << 0;
        QTest::newRow("first easy") << "0:easy" << 15.6911 << 3.2245 << 16 << 0;
        QTest::newRow("good, good on time") << "0:good 3:good" << 10.7389 << 5.2730 << 11 << 0;
        QTest::newRow("three goods on time") << "0:good 3:good 11:good" << 34.5776 << 5.2635 << 35 << 0;
        QTest::newRow("good, hard on time") << "0:good 3:hard" << 4.9245 << 6.0350 << 5 << 0;
        QTest::newRow("good, easy on time") << "0:good 3:easy" << 25.7936 << 4.5110 << 26 << 0;
        // Compare "good, good on time": answering after 10 days instead of 3 lifts stability from
        // 10.7389 to 23.8959, while difficulty stays 5.2730.
        QTest::newRow("late good") << "0:good 10:good" << 23.8959 << 5.2730 << 24 << 0;
        QTest::newRow("lapse on time") << "0:good 3:again" << 1.0556 << 6.7969 << 1 << 1;
        QTest::newRow("lapse after growth") << "0:good 3:good 11:again" << 2.1858 << 6.7906 << 2 << 1;
        QTest::newRow("same day good") << "0:good 0:good" << 4.4669 << 5.2730 << 4 << 0;
        // A lapse counts even on the day of the first answer, since the card has been reviewed
        // before.
        QTest::newRow("same day again") << "0:good 0:again" << 1.5898 << 6.7969 << 2 << 1;
        QTest::newRow("again, then good next day") << "0:again 1:good" << 2.2650 << 7.1766 << 2 << 0;
    }
    void sequences()
    {
        QFETCH(QString, answers);
        QFETCH(double, stability);
        QFETCH(double, difficulty);
        QFETCH(int, interval);
        QFETCH(int, lapses);
        FsrsCard card;
        FsrsOutcome outcome;
        const QStringList steps = answers.split(u' ');
        for (const QString &step : steps) {
            const QStringList parts = step.split(u':');
            const auto grade = gradeFromName(parts[1]);
            // A misspelt grade in a row ends the test here, before the empty optional is
            // dereferenced.
            QVERIFY(grade);
            outcome = FsrsScheduler::review(card, *grade, parts[0].toInt());
            card = outcome.card;
        }
        // The table holds four decimals, so the tolerance leaves room for their rounding; a
        // failure prints six.
        QVERIFY2(qAbs(card.stability - stability) < 5e-4, qPrintable(QString::number(card.stability, 'f', 6)));
        QVERIFY2(qAbs(card.difficulty - difficulty) < 5e-4, qPrintable(QString::number(card.difficulty, 'f', 6)));
        QCOMPARE(outcome.intervalDays, interval);
        // Every answer counts as a repetition, lapses and same-day ones included.
        QCOMPARE(card.reps, int(steps.size()));
        QCOMPARE(card.lapses, lapses);
    }

    void retrievabilityIsTheTargetAfterOneStability()
    {
        for (double s : {0.5, 3.173, 40.0, 900.0})
            QVERIFY(qAbs(FsrsScheduler::retrievability(s, s) - 0.9) < 1e-12);
        // With equal arguments the loop can't notice a swap; this line fixes the order as
        // stability, then elapsed days.
        QCOMPARE(FsrsScheduler::retrievability(5.0, 0.0), 1.0);
    }

    void intervalsAreWholeDaysWithinBounds_data()
    {
        QTest::addColumn<double>("stability");
        QTest::addColumn<int>("days");
        QTest::newRow("tiny") << 0.01 << 1;
        QTest::newRow("under half a day") << 0.49 << 1;
        QTest::newRow("rounds down") << 2.4 << 2;
        QTest::newRow("rounds up") << 2.5 << 3;
        QTest::newRow("cap") << 1e9 << FsrsScheduler::kMaximumInterval;
        // Unlike 1e9, infinity doesn't fit an int, so the cap has to apply before the conversion.
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << FsrsScheduler::kMaximumInterval;
    }
    void intervalsAreWholeDaysWithinBounds()
    {
        QFETCH(double, stability);
        QFETCH(int, days);
        QCOMPARE(FsrsScheduler::interval(stability), days);
    }

    void gradeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("grade");
        QTest::newRow("again") << "again" << 1;
        QTest::newRow("upper case") << "GOOD" << 3;
        QTest::newRow("unknown") << "great" << 0;
        // Only names are parsed: "3" is refused although it is the value of "good".
        QTest::newRow("number") << "3" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void gradeNames()
    {
        QFETCH(QString, name);
        QFETCH(int, grade);
        const auto g = gradeFromName(name);
        // 0 stands for "no grade", which works because the valid grades in the table start above
        // it.
        QCOMPARE(g ? int(*g) : 0, grade);
        if (g)
            QCOMPARE(gradeFromName(gradeName(*g)), g);
    }
};

QTEST_APPLESS_MAIN(TestFsrs)
#include "tst_fsrs.moc"
