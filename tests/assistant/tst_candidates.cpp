/*
 * Runs raw service candidates through the steps that turn them into completions for the text being
 * typed. Two small helpers make the JSON, candidates::build splits each word into a lower-case
 * prefix and suffix, and firstCandidate and selectedCandidate combine an entry with the typed text
 * into the string to show. A word that does not continue the typed text is marked as a suggestion
 * and completes to an empty string. The tests keep no state between them, so their order does not
 * matter.
 */
#include "assistant/Candidates.h"
#include "engine/LookupTypes.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace wl;

namespace {

QJsonObject serviceCandidate(const QString &spell, const QJsonArray &explains = {})
{
    return QJsonObject{{QStringLiteral("spell"), spell}, {QStringLiteral("explains"), explains}};
}

// Puts all the texts into one explain object, so the returned array has a single element however
// many texts are given. The texts are decoded as UTF-8 because callers pass Chinese.
QJsonArray definitions(std::initializer_list<const char *> texts)
{
    QJsonArray defs;
    for (const char *t : texts)
        defs.append(QString::fromUtf8(t));
    return QJsonArray{QJsonObject{{QStringLiteral("definitions"), defs}}};
}

} // namespace

class TestCandidates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One service candidate against the typed text: the entry it becomes, and the completion
    // shown behind the typed text (first entry, nothing highlighted, not loading).
    void entryAndCompletion_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("spell");
        QTest::addColumn<bool>("suggestion");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("completion");

        // clang-format off
        QTest::newRow("typed casing kept") << "Hel" << "hello" << false << "hel" << "lo" << "Hello";
        QTest::newRow("service capital dropped") << "par" << "Paris" << false << "par" << "is" << "paris";
        // The fourth typed letter, l, meets p, so the word is no continuation. It then sits whole
        // in the prefix with an empty suffix, rather than being split after "hel".
        QTest::newRow("differs in typed part") << "hello" << "help" << true << "help" << "" << "";
        QTest::newRow("word shorter than input") << "hello w" << "hello" << true << "hello" << "" << "";
        // Nothing is left to add, yet this is still a match and not a suggestion: the completion
        // is the typed text itself, in its own casing.
        QTest::newRow("whole word typed") << "HELLO" << "hello" << false << "hello" << "" << "HELLO";
        QTest::newRow("accented capital typed") << "Éco" << "école" << false << "éco" << "le" << "École";
        QTest::newRow("accented capital from service") << "äpf" << "ÄPFEL" << false << "äpf" << "el" << "äpfel";
        // The typed part keeps its capitals and the rest comes from the lower-cased word: "ÜBER" +
        // "all".
        QTest::newRow("German capitals") << "ÜBER" << "überall" << false << "über" << "all" << "ÜBERall";
        QTest::newRow("Chinese") << "中文" << "中文字" << false << "中文" << "字" << "中文字";
        QTest::newRow("Chinese related word") << "中文" << "汉语" << true << "汉语" << "" << "";
        // A context-sensitive lower-casing would end the typed word in ς, which does not match the
        // σ inside the longer word. The expected prefix has σ, so the word still counts as a
        // continuation.
        QTest::newRow("Greek final sigma typed")
            << "ΟΔΟΣ" << "οδοσημανση" << false << "οδοσ" << "ημανση" << "ΟΔΟΣημανση";
        // "İ" lower-cases to two code units; the entry still spells the whole word and the
        // completion gives the typed capital back.
        QTest::newRow("dotted capital I") << "İs" << "İstanbul" << false << "i̇s" << "tanbul" << "İstanbul";
        // A character outside the BMP (a surrogate pair) is one character of the walk.
        QTest::newRow("astral capital") << "𐐀" << "𐐨𐐩" << false << "𐐨" << "𐐩" << "𐐀𐐩";
        QTest::newRow("empty spell") << "ab" << "" << true << "" << "" << "";
        // clang-format on
    }

    void entryAndCompletion()
    {
        QFETCH(QString, input);
        QFETCH(QString, spell);
        QFETCH(bool, suggestion);
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QFETCH(QString, completion);

        const QList<CandidateEntry> list = candidates::build(input, {serviceCandidate(spell)});
        // QCOMPARE leaves the test function on failure, so the list[0] accesses below are not
        // reached with an empty list.
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].suggestion, suggestion);
        QCOMPARE(list[0].prefix, prefix);
        QCOMPARE(list[0].suffix, suffix);
        // Whatever the split, the entry must spell the whole word in lower case; for "Hel" and
        // "hello" that is "hel" + "lo".
        QCOMPARE(list[0].word(), candidates::lower(spell));
        // With one entry, the unhighlighted first candidate (-1, not loading) and the highlighted
        // index 0 must give the same completion.
        QCOMPARE(candidates::firstCandidate(list, -1, false, input), completion);
        QCOMPARE(candidates::selectedCandidate(list, 0, input), completion);
    }

    // The service's order and length are kept; explains pass through untouched; malformed
    // entries become empty related words instead of being dropped.
    void buildKeepsOrderLengthAndExplains()
    {
        // Two definitions in one explain, so the comparison below also covers their order.
        const QJsonArray explains = definitions({"n. 你好", "int. 喂"});
        const QJsonArray service{
            serviceCandidate(QStringLiteral("hello"), explains),
            serviceCandidate(QStringLiteral("help")),
            serviceCandidate(QStringLiteral("hello")),
            QJsonValue(42),
            QJsonObject{{QStringLiteral("spell"), 7}, {QStringLiteral("explains"), QStringLiteral("x")}},
            serviceCandidate(QStringLiteral("Helm")),
        };
        const QList<CandidateEntry> list = candidates::build(QStringLiteral("HEL"), service);
        QCOMPARE(list.size(), 6);
        QStringList words;
        for (const CandidateEntry &e : list)
            words << e.word();
        // The repeated "hello" stays, and the bare number and the numeric spell each hold their
        // place as an empty word, so positions still match the service's array.
        QCOMPARE(words, (QStringList{"hello", "help", "hello", "", "", "helm"}));
        QCOMPARE(candidates::explainsJson(list[0].explains), explains);
        QVERIFY(list[1].explains.isEmpty());
        QVERIFY(list[3].suggestion);
        // Here explains was a string instead of an array, which has to read as no explains.
        QVERIFY(list[4].explains.isEmpty());
        QVERIFY(!list[5].suggestion);

        QVERIFY(candidates::build(QStringLiteral("x"), QJsonArray()).isEmpty());

        const QJsonObject json = list[0].toJson();
        // The default of true makes a missing or non-boolean field fail the comparison with false.
        QCOMPARE(json.value("suggestion").toBool(true), false);
        QCOMPARE(json.value("prefix").toString(), QStringLiteral("hel"));
        QCOMPARE(json.value("suffix").toString(), QStringLiteral("lo"));
        QCOMPARE(json.value("explains").toArray(), explains);
    }

    // The list is hello, help, ahem for the typed "He". The first candidate needs both no
    // highlight (-1) and no loading, while the chosen one depends on the index alone.
    void firstAndSelected_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("chosen");

        // clang-format off
        QTest::newRow("before any answer") << 0 << false << "" << "Hello";
        QTest::newRow("idle, nothing highlighted") << -1 << false << "Hello" << "";
        QTest::newRow("loading") << -1 << true << "" << "";
        QTest::newRow("second highlighted") << 1 << false << "" << "Help";
        QTest::newRow("highlighted while loading") << 1 << true << "" << "Help";
        // Index 3 is one past the last of three entries and must give an empty string, not an
        // out-of-range access.
        QTest::newRow("past the end") << 3 << false << "" << "";
        // clang-format on
    }

    void firstAndSelected()
    {
        QFETCH(int, selected);
        QFETCH(bool, loading);
        QFETCH(QString, first);
        QFETCH(QString, chosen);

        const QList<CandidateEntry> list = candidates::build(
            QStringLiteral("He"), {serviceCandidate("hello"), serviceCandidate("help"), serviceCandidate("ahem")});
        QCOMPARE(candidates::firstCandidate(list, selected, loading, QStringLiteral("He")), first);
        QCOMPARE(candidates::selectedCandidate(list, selected, QStringLiteral("He")), chosen);
    }

    void emptyListHasNoCompletion()
    {
        QCOMPARE(candidates::firstCandidate({}, -1, false, QStringLiteral("he")), QString());
        QCOMPARE(candidates::selectedCandidate({}, 0, QStringLiteral("he")), QString());
    }

    // Characters are overwritten from the position onwards, not inserted: "LL" at 2 in "hello"
    // replaces "ll".
    void replaceAt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pos");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("expected");

        // clang-format off
        QTest::newRow("first") << "hello" << 0 << "H" << "Hello";
        QTest::newRow("middle, two") << "hello" << 2 << "LL" << "heLLo";
        QTest::newRow("at the end") << "abc" << 3 << "x" << "abcx";
        // A position beyond the end appends directly, without padding the gap from 3 to 7.
        QTest::newRow("past the end") << "abc" << 7 << "x" << "abcx";
        // Only one character remains at position 2, so the text grows from three characters to
        // five.
        QTest::newRow("longer than the rest") << "abc" << 2 << "xyz" << "abxyz";
        QTest::newRow("empty replacement") << "abc" << 1 << "" << "abc";
        // clang-format on
    }

    void replaceAt()
    {
        QFETCH(QString, text);
        QFETCH(int, pos);
        QFETCH(QString, replacement);
        QFETCH(QString, expected);
        QCOMPARE(candidates::replaceAt(text, pos, replacement), expected);
    }
};

QTEST_GUILESS_MAIN(TestCandidates)
#include "tst_candidates.moc"
