// Related words and antonyms of Chinese headwords, as the dictionary compiler derives them
// from the English glosses.
#include "tools/dictc/ChineseRelations.h"

#include <QtTest>

using namespace wl::dictc;

namespace {

using Readings = QList<QPair<QString, QStringList>>;

// Checks how English glosses are reduced to core glosses, and how words that share them or hold
// opposite ones are ranked into lists. word() builds an entry with a single reading, and
// relateChineseWords() takes a vector of entries with fakeAntonyms as its source of opposites. The
// lists it returns hold positions in that same vector, so the tests use indexOf() to pick a list
// and keysOf() to read it.
GlossedWord word(const QString &key, int64_t rank, const QStringList &definitions, const QString &pinyin = "x1",
                 const QStringList &traditionals = {})
{
    return {key, traditionals, rank, {{pinyin, definitions}}};
}

// A small antonym table standing in for the lexical database (symmetric).
QStringList fakeAntonyms(const QString &english)
{
    static const QList<QPair<QString, QString>> pairs = {
        {"beautiful", "ugly"}, {"hot", "cold"}, {"increase", "decrease"}, {"raise", "level"},
        {"raise", "lower"},    {"good", "bad"}, {"happy", "sad"}};
    QStringList out;
    // Each pair is stored once and looked up from both ends: "raise" gives level and lower,
    // "level" gives raise, an unlisted word gives an empty list.
    for (const auto &[a, b] : pairs) {
        if (a == english)
            out.append(b);
        if (b == english)
            out.append(a);
    }
    return out;
}

// Keeps the order of the positions, since the ranking is what the tests compare. Positions are
// valid only for the vector that was given to relateChineseWords().
QStringList keysOf(const std::vector<GlossedWord> &words, const std::vector<uint32_t> &positions)
{
    QStringList out;
    for (uint32_t p : positions)
        out.append(words[p].key);
    return out;
}

size_t indexOf(const std::vector<GlossedWord> &words, const QString &key)
{
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i].key == key)
            return i;
    }
    qFatal("no word %s", qPrintable(key));
    return 0;
}

} // namespace

class TestChineseRelations : public QObject
{
    Q_OBJECT

private slots:
    void coreGlosses_data()
    {
        QTest::addColumn<Readings>("readings");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("to dropped, split at semicolons")
            << Readings{{"xue2 xi2", {"to learn; to study"}}} << QStringList{"learn", "study"};
        // "the Man." loses its article, capital and full stop, becomes "man" and so repeats the
        // gloss before it.
        QTest::newRow("notes and articles dropped")
            << Readings{{"nan2 ren2", {"(of a person) beautiful (esp. of women)", "a man", "the Man."}}}
            << QStringList{"beautiful", "man"};
        QTest::newRow("long, foreign or one-letter glosses skipped")
            << Readings{{"x1", {"the emergency number for law enforcement", "vis-à-vis", "x", "ok"}}}
            << QStringList{"ok"};
        // "big" comes eighth; if the seven pointers used up places among the first four glosses,
        // it would be lost.
        QTest::newRow("pointers skipped, not counted")
            << Readings{{"x1",
                         {"variant of 美[mei3]", "see 大夫[dai4 fu5]", "surname Li", "CL:個|个[ge4]",
                          "classifier for books", "used in 胡同[hu2 tong4]", "abbr. for Beijing", "big"}}}
            << QStringList{"big"};
        QTest::newRow("proper noun reading skipped")
            << Readings{{"Mei3 guo2", {"United States"}}, {"mei3", {"beautiful"}}} << QStringList{"beautiful"};
        // A mark on the first gloss drops the whole nuo2 reading, "beautiful" included, while the
        // mark inside na4 drops only "then".
        QTest::newRow("archaic reading skipped, marked gloss skipped")
            << Readings{{"nuo2", {"(archaic) many", "beautiful"}}, {"na4", {"that", "(dialect) then", "those"}}}
            << QStringList{"that", "those"};
        // The count runs over split glosses, not definitions: a1 reaches its limit with "four" and
        // loses "five", and a2 starts again from zero.
        QTest::newRow("first four glosses of each reading")
            << Readings{{"a1", {"one; two; three", "four", "five"}}, {"a2", {"six"}}}
            << QStringList{"one", "two", "three", "four", "six"};
        QTest::newRow("repeats once") << Readings{{"a1", {"hot"}}, {"a2", {"hot (of weather)"}}} << QStringList{"hot"};
    }
    void coreGlosses()
    {
        QFETCH(Readings, readings);
        QFETCH(QStringList, expected);
        // The qualified name is needed, as the test slot of the same name hides the function
        // inside this class.
        QCOMPARE(wl::dictc::coreGlosses(readings), expected);
    }

    void relatedWords()
    {
        const std::vector<GlossedWord> words = {
            word("美丽", 500, {"beautiful"}),
            word("漂亮", 900, {"pretty; beautiful"}),
            word("秀丽", 700, {"beautiful; pretty"}), // shares two glosses with 漂亮
            word("美", 40, {"beautiful; very satisfactory"}),
            word("美观", 300, {"pleasing to the eye; beautiful"}),
            word("绮丽", 39000, {"beautiful"}),
            word("娟丽", 41000, {"beautiful"}),               // too rare a compound
            word("娟", 3500, {"beautiful"}),                  // common enough for a compound only
            word("那", 10, {"(particle) that", "beautiful"}), // grammatical character
            word("美国", 20, {"beautiful"}, "Mei3 guo2"),     // proper noun
            word("媁", 0, {"beautiful"}),                     // not in the frequency list
        };
        const auto lists = relateChineseWords(words, fakeAntonyms);
        // Compounds come first by rank, 300, 700, 900 and 39000, and the single character last
        // despite its rank of 40. The other five entries are left out for the reasons noted beside
        // them.
        QCOMPARE(keysOf(words, lists.related[indexOf(words, "美丽")]),
                 (QStringList{"美观", "秀丽", "漂亮", "绮丽", "美"}));
        // 秀丽 shares both "pretty" and "beautiful", which puts it ahead of 美观 at 300 and 美丽 at 500.
        QCOMPARE(keysOf(words, lists.related[indexOf(words, "漂亮")]),
                 (QStringList{"秀丽", "美观", "美丽", "绮丽", "美"}));
        QCOMPARE(keysOf(words, lists.related[indexOf(words, "美")]),
                 (QStringList{"美观", "美丽", "秀丽", "漂亮", "绮丽"}));
        QVERIFY(lists.related[indexOf(words, "美国")].empty());
        // "beautiful" does have an opposite in the table, but no entry here is glossed "ugly".
        QCOMPARE(lists.antonyms[indexOf(words, "美丽")].size(), size_t(0));
    }

    void traditionalSpellingIsNoRelative()
    {
        const std::vector<GlossedWord> words = {
            word("干", 100, {"dry"}, "gan1", {"乾", "幹"}),
            word("乾", 2500, {"dry"}, "gan1"),
            word("干燥", 300, {"dry; arid"}),
        };
        const auto lists = relateChineseWords(words, fakeAntonyms);
        // 乾 shares the gloss "dry" but is listed as a traditional spelling of 干, entry 0, so only
        // 干燥 remains.
        QCOMPARE(keysOf(words, lists.related[0]), QStringList{"干燥"});
    }

    void antonyms()
    {
        const std::vector<GlossedWord> words = {
            word("增加", 100, {"to raise; to increase"}),
            word("水平", 50, {"level (of achievement etc)", "standard"}),
            word("减少", 200, {"to lessen; to decrease; to reduce; to lower"}),
            word("降低", 150, {"to reduce; to lower"}),
            word("提高", 120, {"to raise; to lift; to increase"}), // a synonym with "decrease"
            word("热", 30, {"to warm up; to heat up", "hot (of weather)", "heat"}),
            word("冷", 60, {"cold"}),
            word("寒冷", 40, {"cold (climate); frigid"}),
            word("美丽", 500, {"beautiful"}),
            word("丑", 1000, {"ugly"}),
            word("丑陋", 3000, {"ugly"}),
            word("难看", 2500, {"ugly; unsightly"}),
        };
        // For 增加, 减少 matches twice, through lower and decrease, and leads at rank 200; 水平 at 50
        // and 降低 at 150 match once each, through level and lower.
        const auto lists = relateChineseWords(words, fakeAntonyms);
        // Opposing both "raise" and "increase" outranks opposing one, frequency breaks ties.
        QCOMPARE(keysOf(words, lists.antonyms[indexOf(words, "增加")]), (QStringList{"减少", "水平", "降低"}));
        // Same kind first: a character for a character, a compound for a compound.
        QCOMPARE(keysOf(words, lists.antonyms[indexOf(words, "热")]), (QStringList{"冷", "寒冷"}));
        // 丑 is the most frequent of the three at 1000 but comes last, being a single character
        // against a compound.
        QCOMPARE(keysOf(words, lists.antonyms[indexOf(words, "美丽")]), (QStringList{"难看", "丑陋", "丑"}));
        QCOMPARE(keysOf(words, lists.antonyms[indexOf(words, "丑")]), QStringList{"美丽"});
    }

    void listsAreBounded()
    {
        std::vector<GlossedWord> words;
        for (int i = 0; i < 30; ++i) {
            // Good words take the even positions and bad ones the odd, so entry 0 has 29 possible
            // relatives and 30 possible antonyms, well beyond both limits.
            words.push_back(word(QString(QChar(0x4E00 + i)) + QChar(0x4E00), 100 + i, {"good"}));
            words.push_back(word(QString(QChar(0x5000 + i)) + QChar(0x5000), 200 + i, {"bad"}));
        }
        const auto lists = relateChineseWords(words, fakeAntonyms);
        QCOMPARE(lists.related[0].size(), size_t(12));
        QCOMPARE(lists.antonyms[0].size(), size_t(8));
        // words[1] has rank 200, the lowest number among the bad words. value(0) gives an empty
        // string for an empty list instead of reading out of range.
        QCOMPARE(keysOf(words, lists.antonyms[0]).value(0), words[1].key); // the most frequent first
        const auto again = relateChineseWords(words, fakeAntonyms);
        QCOMPARE(again.related, lists.related);
        QCOMPARE(again.antonyms, lists.antonyms);
    }
};

QTEST_GUILESS_MAIN(TestChineseRelations)
#include "tst_dictionary_chinese_relations.moc"
