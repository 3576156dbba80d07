// wordlark-cli vocab, run as users run it, on a notebook under a temporary data home.
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace wl::test;

namespace {

// Starts the built wordlark-cli once per step and judges it by exit code, output and error text,
// as a shell would see them. A test adds or reviews words through cli(), then reads the notebook
// back through list(), which is itself another run of the command. State passes from one run to
// the next through the data folder named by m_data, so pointing that elsewhere gives a different
// notebook. init() must set it before the first run, and does so afresh for each test and data
// row.
struct Run {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// The dictionary is a build product that may be absent. Tests that depend on base forms, phonetics
// or meanings ask here first and skip without it; the others run either way.
bool haveDictionary()
{
    return QFile::exists(QStringLiteral(WORDLARK_BINARY_DIR "/share/wordlark/wordlark-dict.sqlite"));
}

} // namespace

class TestVocabCommand : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempHome> m_home;
    // Handed to the child as XDG_DATA_HOME. The round-trip test changes it midway to work on a
    // second notebook, and init() sets it back for the next test.
    QString m_data;

    // Runs one vocab subcommand to its end and collects what it left. If it cannot be started or
    // takes more than 60 seconds, the result is a default Run, whose code of -1 matches neither
    // the 0 nor the 1 the tests expect.
    Run cli(const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_data);
        // With the zone fixed, a time given without an offset means the same instant on every
        // machine.
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(WORDLARK_BINARY_DIR "/src/wordlark-cli"), QStringList{QStringLiteral("vocab")} + args);
        if (!p.waitForFinished(60000))
            return {};
        return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
    }
    // A failed run prints its error text as a warning and parsing goes on regardless. Output that
    // is not JSON gives an empty array, so the failure surfaces in the caller's comparison.
    QJsonArray list()
    {
        const Run r = cli({QStringLiteral("list"), QStringLiteral("--json")});
        if (r.code != 0)
            qWarning() << r.err;
        return QJsonDocument::fromJson(r.out).array();
    }

private slots:
    // Qt Test calls this before every test function and every data row, so a word saved by one row
    // is not there for the next.
    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_data = m_home->path() + QStringLiteral("/data");
    }
    void cleanup() { m_home.reset(); }

    void addSavesTheBaseFormWithItsSentence()
    {
        if (!haveDictionary())
            QSKIP("the dictionary database was not built");
        // The comma, quotes and line break have to survive the argument list, the database and the
        // JSON output unchanged.
        const Run r = cli({QStringLiteral("add"), QStringLiteral("running"), QStringLiteral("--context"),
                           QStringLiteral("She was running, \"late\"\nagain.")});
        QCOMPARE(r.code, 0);
        QVERIFY(QFile::exists(m_data + QStringLiteral("/com.vintral.translator/vocabulary.sqlite")));
        const QJsonArray words = list();
        QCOMPARE(words.size(), 1);
        const QJsonObject w = words[0].toObject();
        QCOMPARE(w.value("word").toString(), QStringLiteral("run"));
        QCOMPARE(w.value("form").toString(), QStringLiteral("running"));
        QCOMPARE(w.value("context").toString(), QStringLiteral("She was running, \"late\"\nagain."));
        QVERIFY(!w.value("meaning").toString().isEmpty());
        QVERIFY(!w.value("phonetic").toString().isEmpty());
        // Checks that the key is present, even where its value is null. The field name doubles as
        // the failure message.
        for (const char *field :
             {"word", "phonetic", "meaning", "context", "added", "due", "reps", "lapses", "stability", "difficulty"})
            QVERIFY2(w.contains(QLatin1String(field)), field);
        QCOMPARE(w.value("reps").toInt(), 0);
        // A missing key would read as undefined, not null, so this demands an explicit null for a
        // word without reviews.
        QVERIFY(w.value("stability").isNull());
    }

    void baseForms_data()
    {
        QTest::addColumn<QString>("met");
        QTest::addColumn<QString>("base");
        // clang-format off
        QTest::newRow("irregular past") << "went" << "go";
        QTest::newRow("plural") << "cats" << "cat";
        QTest::newRow("base itself") << "sketch" << "sketch";
        QTest::newRow("capitalised") << "Running" << "run";
        // A word the dictionary does not know is saved as typed and is not refused.
        QTest::newRow("unknown word kept") << "blorptastic" << "blorptastic";
        // clang-format on
    }
    void baseForms()
    {
        if (!haveDictionary())
            QSKIP("the dictionary database was not built");
        QFETCH(QString, met);
        QFETCH(QString, base);
        QCOMPARE(cli({QStringLiteral("add"), met}).code, 0);
        // The notebook is new for each row, so index 0 is the word just added.
        QCOMPARE(list()[0].toObject().value("word").toString(), base);
    }

    // Passes --at on every review, so the schedule is the same on any day the test runs. Good on 1
    // January gives 3 days, due on the 4th; Good on the 4th gives 11 days, due on the 15th at the
    // same hour.
    void reviewSchedulesWithFsrs()
    {
        QCOMPARE(cli({QStringLiteral("add"), QStringLiteral("sketch")}).code, 0);
        Run r = cli({QStringLiteral("review"), QStringLiteral("sketch"), QStringLiteral("good"), QStringLiteral("--at"),
                     QStringLiteral("2026-01-01T10:00:00Z")});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains("next in 3 days"), r.out.constData());
        // The grade in capitals also checks that grades are matched without regard to case.
        r = cli({QStringLiteral("review"), QStringLiteral("sketch"), QStringLiteral("GOOD"), QStringLiteral("--at"),
                 QStringLiteral("2026-01-04T10:00:00Z")});
        QCOMPARE(r.code, 0);
        const QJsonObject w = list()[0].toObject();
        QCOMPARE(w.value("reps").toInt(), 2);
        QCOMPARE(w.value("lapses").toInt(), 0);
        QCOMPARE(w.value("interval").toInt(), 11);
        QCOMPARE(w.value("due").toString(), QStringLiteral("2026-01-15T10:00:00Z"));
        // The expected values are rounded to four decimals, so a small tolerance is needed:
        // 10.7384 to 10.7394 passes.
        QVERIFY(qAbs(w.value("stability").toDouble() - 10.7389) < 5e-4);
        QVERIFY(qAbs(w.value("difficulty").toDouble() - 5.2730) < 5e-4);
        // A bare date is accepted as well as a full time. Answering again is what counts as a
        // lapse, taking it from 0 to 1.
        QCOMPARE(cli({QStringLiteral("review"), QStringLiteral("sketch"), QStringLiteral("again"),
                      QStringLiteral("--at"), QStringLiteral("2026-01-15")})
                     .code,
                 0);
        QCOMPARE(list()[0].toObject().value("lapses").toInt(), 1);
    }

    // The second column is a piece of the error text, not the whole message. Rows that name sketch
    // rely on the word and review the test body puts in first.
    void badInputChangesNothing_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown grade") << QStringList{"review", "sketch", "great"} << "unknown grade “great”";
        QTest::newRow("word not there") << QStringList{"review", "nosuch", "good"} << "“nosuch” is not in the notebook";
        QTest::newRow("remove word not there") << QStringList{"remove", "nosuch"} << "“nosuch” is not in the notebook";
        QTest::newRow("empty word") << QStringList{"add", ""} << "the word is empty";
        QTest::newRow("blank word") << QStringList{"add", "  "} << "the word is empty";
        QTest::newRow("empty word to review") << QStringList{"review", "", "good"} << "the word is empty";
        QTest::newRow("date that does not parse")
            << QStringList{"review", "sketch", "good", "--at", "next tuesday"} << "is no ISO 8601";
        // Well formed but no day of the calendar, so matching the pattern alone would not catch
        // it.
        QTest::newRow("impossible date") << QStringList{"review", "sketch", "good", "--at", "2026-02-30"}
                                         << "is no ISO 8601";
        // A valid date, refused because the test body has already reviewed sketch on 2026-01-01.
        QTest::newRow("before the last review")
            << QStringList{"review", "sketch", "good", "--at", "2025-01-01"} << "before the last review";
        QTest::newRow("missing grade") << QStringList{"review", "sketch"} << "needs a WORD and a grade";
        QTest::newRow("unknown option") << QStringList{"list", "--yaml"} << "unknown option --yaml";
        QTest::newRow("option without value") << QStringList{"add", "x", "--context"} << "--context needs a value";
        QTest::newRow("export without target") << QStringList{"export"} << "export needs one of";
        // Naming both targets is refused just like naming none.
        QTest::newRow("export both") << QStringList{"export", "--csv", "a", "--anki", "b"} << "export needs one of";
        QTest::newRow("export into a missing folder")
            << QStringList{"export", "--csv", "/nonexistent/dir/x.csv"} << "cannot write";
        QTest::newRow("import missing file") << QStringList{"import", "--csv", "/nonexistent.csv"} << "cannot read";
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << "unknown command";
        QTest::newRow("nothing") << QStringList{} << "usage:";
    }
    void badInputChangesNothing()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        QCOMPARE(cli({QStringLiteral("add"), QStringLiteral("sketch")}).code, 0);
        QCOMPARE(cli({QStringLiteral("review"), QStringLiteral("sketch"), QStringLiteral("good"),
                      QStringLiteral("--at"), QStringLiteral("2026-01-01T10:00:00Z")})
                     .code,
                 0);
        // The reviewed word gives a bad command something to damage. The whole list is compared
        // afterwards, so a changed due date or count would show up as well as an added or lost
        // word.
        const QJsonArray before = list();
        const Run r = cli(args);
        QCOMPARE(r.code, 1);
        QVERIFY2(QString::fromUtf8(r.err).contains(error), r.err.constData());
        QCOMPARE(list(), before);
    }

    void badCsvImportsNothing()
    {
        QCOMPARE(cli({QStringLiteral("add"), QStringLiteral("sketch")}).code, 0);
        const QJsonArray before = list();
        const QString csv = m_home->path() + QStringLiteral("/bad.csv");
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("word,context\napple,fine\npear,\"never closed\n");
        f.close();
        const Run r = cli({QStringLiteral("import"), QStringLiteral("--csv"), csv});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("line 3"), r.err.constData());
        QCOMPARE(list(), before);
    }

    void exportAndImportRoundTrip()
    {
        QCOMPARE(cli({QStringLiteral("add"), QStringLiteral("sketch"), QStringLiteral("--context"),
                      QStringLiteral("One, \"two\"\r\nthree")})
                     .code,
                 0);
        QCOMPARE(cli({QStringLiteral("add"), QStringLiteral("dress")}).code, 0);
        // One word is reviewed and the other is new, so the export carries both kinds of state.
        QCOMPARE(cli({QStringLiteral("review"), QStringLiteral("dress"), QStringLiteral("easy")}).code, 0);
        const QJsonArray before = list();
        const QString csv = m_home->path() + QStringLiteral("/words.csv");
        const QString apkg = m_home->path() + QStringLiteral("/words.apkg");
        QCOMPARE(cli({QStringLiteral("export"), QStringLiteral("--csv"), csv}).code, 0);
        const Run anki = cli({QStringLiteral("export"), QStringLiteral("--anki"), apkg});
        QCOMPARE(anki.code, 0);
        QVERIFY(anki.out.contains("exported 2 words"));
        QFile package(apkg);
        QVERIFY(package.open(QIODevice::ReadOnly));
        // These four bytes open a zip file's first entry. The length is passed so that exactly
        // four bytes are compared.
        QVERIFY(package.read(4) == QByteArray("PK\x03\x04", 4));

        // Into an empty notebook elsewhere: the same words, the same state.
        m_data = m_home->path() + QStringLiteral("/other");
        const Run r = cli({QStringLiteral("import"), QStringLiteral("--csv"), csv});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.contains("imported 2 new, 0 updated"));
        // Compares every field the list prints, review state included, so the CSV has to carry all
        // of it.
        QCOMPARE(list(), before);
        // Once more: nothing new, nothing lost.
        QVERIFY(cli({QStringLiteral("import"), QStringLiteral("--csv"), csv}).out.contains("0 new, 2 updated"));
        QCOMPARE(list(), before);
    }

    void removeTakesTheWordOut()
    {
        QCOMPARE(cli({QStringLiteral("add"), QStringLiteral("sketch")}).code, 0);
        // Saved as sketch and removed as Sketch: the case of the argument does not matter.
        QCOMPARE(cli({QStringLiteral("remove"), QStringLiteral("Sketch")}).code, 0);
        QCOMPARE(list().size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestVocabCommand)
#include "tst_vocabcommand.moc"
