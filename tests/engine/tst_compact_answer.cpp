// The packed form in which the engine keeps recent answers: it unpacks to the answer packed,
// whatever its parts and however long its texts and lists.
#include "engine/CompactAnswer.h"

#include <QtTest>

using namespace wl;

// Packs answers with CompactAnswer, unpacks them and requires the result to equal the original.
// The table goes from an answer with nothing set to texts and lists whose lengths cross a size
// boundary. One test body runs the same round trip on each row, followed by a repacking and a
// copy.
class TestCompactAnswer : public QObject
{
    Q_OBJECT

private slots:
    void unpacksToTheAnswerPacked_data()
    {
        QTest::addColumn<LookupAnswer>("answer");
        QTest::newRow("nothing") << LookupAnswer();
        LookupAnswer emptyParts; // present but empty is not absent
        emptyParts.word = AnswerWord{};
        emptyParts.translations = QStringList();
        emptyParts.candidates = QList<AnswerCandidate>();
        emptyParts.examples = QList<WordExample>();
        QTest::newRow("empty parts") << emptyParts;
        LookupAnswer word;
        // Empty strings and empty lists stand between filled ones here, where a part lost in
        // packing would shift what follows it.
        word.word = AnswerWord{{QStringLiteral("həˈləu"), QString()},
                               {{QStringLiteral("interj."), {QStringLiteral("喂"), QStringLiteral("嘿")}},
                                {QString(), {QStringLiteral("help的过去式")}}}};
        word.translations = QStringList{QStringLiteral("喂")};
        word.candidates =
            QList<AnswerCandidate>{{QStringLiteral("hello"), {{QString(), {QStringLiteral("喂"), QString()}}}},
                                   {QStringLiteral("help"), {}},
                                   {QString(), {{QStringLiteral("n."), {}}}}};
        QTest::newRow("word with candidates") << word;
        LookupAnswer examples;
        examples.word = AnswerWord{};
        examples.examples =
            QList<WordExample>{{QStringLiteral("say \"hello\""), QStringLiteral("打招呼")}, {QString(), QString()}};
        QTest::newRow("examples") << examples;
        // Characters of every range, the length unit's high bit among them.
        LookupAnswer characters;
        // QString(QChar(0)) is a text of length one, not an empty one, so a zero unit must not end
        // a text.
        characters.translations =
            QStringList{QStringLiteral("\u8000\uffff\U0001F600"), QString(QChar(0x8000)), QString(QChar(0))};
        QTest::newRow("any characters") << characters;
        // Lengths and counts on both sides of the one-unit form.
        LookupAnswer longTexts;
        // 0x7fff is the largest length without the high bit, 0x8000 the first with it, and 200000
        // does not fit in 16 bits at all. "end" comes back intact only if the texts before it were
        // read at their exact lengths.
        longTexts.translations =
            QStringList{QString(0x7fff, u'a'), QString(0x8000, u'b'), QString(200000, u'中'), QStringLiteral("end")};
        QTest::newRow("long texts") << longTexts;
        LookupAnswer longList;
        QList<AnswerCandidate> many;
        // Makes 32769 candidates, past the same boundary for a count; the example after them shows
        // that reading goes on at the right place.
        for (int i = 0; i < 0x8001; ++i)
            many.append({QString::number(i), {}});
        longList.candidates = many;
        longList.examples = QList<WordExample>{{QStringLiteral("after"), QStringLiteral("之后")}};
        QTest::newRow("long list") << longList;
    }
    void unpacksToTheAnswerPacked()
    {
        QFETCH(LookupAnswer, answer);
        const CompactAnswer compact(answer);
        const LookupAnswer unpacked = compact.unpacked();
        QVERIFY(unpacked == answer);
        // Compares the JSON as well, which shows both sides on a failure where QVERIFY only names
        // the expression.
        QCOMPARE(lookupAnswerJson(unpacked), lookupAnswerJson(answer));
        QVERIFY(CompactAnswer(unpacked).unpacked() == answer);
        const CompactAnswer copy = compact; // copies share the block
        QVERIFY(copy.unpacked() == answer);
    }

    void defaultIsTheEmptyAnswer() { QVERIFY(CompactAnswer().unpacked().isEmpty()); }
};

QTEST_GUILESS_MAIN(TestCompactAnswer)
#include "tst_compact_answer.moc"
