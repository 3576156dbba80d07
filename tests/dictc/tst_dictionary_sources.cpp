// How the compiler reads its sources: the English–Chinese translation lines, phonetics, the
// Chinese–English glosses, and the pinyin keys typed pinyin is matched against.
#include "engine/LookupKey.h"
#include "tools/dictc/Cedict.h"
#include "tools/dictc/Ecdict.h"

#include <QtTest>

using namespace wl;
using namespace wl::dictc;

// Holds tables of source text and expected result for four text functions: normalizePhonetic,
// parseTranslation, cleanGloss and pinyinKey. Each test slot fetches one row at a time from the
// _data slot of the same name and compares the result exactly; no state passes between the tests.
// Only parseTranslation returns a structure, which its test flattens to strings before comparing.
class TestDictionarySources : public QObject
{
    Q_OBJECT

private slots:
    void phonetics_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("ipa");
        // The source writes the schwa with the Cyrillic letter ә and length with a colon; the
        // result has the IPA characters ə and ː, which look nearly the same but compare unequal.
        QTest::newRow("stress marks") << "'æbsәlu:t" << QString::fromUtf8("ˈæbsəluːt");
        QTest::newRow("full stop marks secondary stress") << ".intә'næʃәnәl" << QString::fromUtf8("ˌintəˈnæʃənəl");
        QTest::newRow("full stop inside") << "ә.bri:vi'eiʃәn" << QString::fromUtf8("əˌbriːviˈeiʃən");
        // The full stop after v is not read as a stress mark: the text comes back unchanged.
        QTest::newRow("abbreviation in a note stays") << "lɪvd (for v.)" << QString::fromUtf8("lɪvd (for v.)");
    }
    void phonetics()
    {
        QFETCH(QString, source);
        QFETCH(QString, ipa);
        QCOMPARE(normalizePhonetic(source), ipa);
    }

    void translations_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("groups"); // "pos: def|def", in order
        QTest::newRow("parts of speech") << "n. 书, 书籍\nvt. 预订" << QStringList{"n.: 书|书籍", "vt.: 预订"};
        // 国别设定 already stands under n., so the third line adds no group; "a." also becomes "adj.".
        QTest::newRow("field label line repeats a sense")
            << "a. 国际的\nn. 国别设定\n[计] 国别设定" << QStringList{"adj.: 国际的", "n.: 国别设定"};
        // A new sense gets a group with an empty part of speech, hence the string that starts with
        // a colon.
        QTest::newRow("field label line with a new sense") << "n. 老鼠\n[计] 鼠标" << QStringList{"n.: 老鼠", ": 鼠标"};
        QTest::newRow("field sense under a part of speech ranks last")
            << "第一个字母 A; 一个\nart. [计] 累加器, 加法器"
            << QStringList{": 第一个字母 A|一个", "art.: 累加器|加法器"};
        // With no other text on the line, the label itself becomes the definition.
        QTest::newRow("field label alone is kept") << "n. [植]" << QStringList{"n.: [植]"};
    }
    void translations()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, groups);
        // Flattening keeps the order of groups and definitions, so the comparison covers that
        // order too.
        QStringList got;
        for (const DefinitionGroup &g : parseTranslation(source).groups)
            got << g.partOfSpeech + QStringLiteral(": ") + g.definitions.join(u'|');
        QCOMPARE(got, groups);
    }

    void glosses_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("clean");
        // clang-format off
        QTest::newRow("traditional|simplified[pinyin]")
            << QString::fromUtf8("abbr. for 中國共產黨|中国共产党[Zhong1 guo2 Gong4 chan3 dang3]")
            << QString::fromUtf8("abbr. for 中国共产党");
        QTest::newRow("simplified[pinyin]")
            << QString::fromUtf8("you (informal, as opposed to courteous 您[nin2])")
            << QString::fromUtf8("you (informal, as opposed to courteous 您)");
        QTest::newRow("two references") << QString::fromUtf8("see 的士[di1 shi4] or 打的[da3 di1]")
                                        << QString::fromUtf8("see 的士 or 打的");
        // These brackets follow no Chinese text, and the whole gloss stays as it is.
        QTest::newRow("brackets that are no reference") << "[dialect] car" << "[dialect] car";
        QTest::newRow("plain") << "beautiful" << "beautiful";
        // clang-format on
    }
    void glosses()
    {
        QFETCH(QString, source);
        QFETCH(QString, clean);
        QCOMPARE(cleanGloss(source), clean);
    }

    void pinyinKeys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        // clang-format off
        QTest::newRow("numbered, capitalised") << "Zhong1 guo2" << "zhongguo";
        QTest::newRow("tone marks") << QString::fromUtf8("zhōng guó") << "zhongguo";
        // Both u: and ü become v, so a key made from the source meets one typed with a tone mark.
        QTest::newRow("u: of the source") << "lu:4 se4" << "lvse";
        QTest::newRow("ü with a tone mark") << QString::fromUtf8("lǜ") << "lv";
        QTest::newRow("typed with apostrophe") << "xi'an" << "xian";
        QTest::newRow("neutral tone and erhua") << "men5 r5" << "menr";
        // 3 is a tone digit and is dropped, so this still yields a key; the 9 in "b2b 9" empties
        // the whole key instead of being skipped.
        QTest::newRow("not pinyin: digit") << "mp3" << "mp";
        QTest::newRow("acute is the second tone") << QString::fromUtf8("café") << "cafe";
        QTest::newRow("not pinyin: diaeresis on i") << QString::fromUtf8("naïve") << "";
        QTest::newRow("not pinyin: other digit") << "b2b 9" << "";
        QTest::newRow("not pinyin: Han") << QString::fromUtf8("中guo") << "";
        // clang-format on
    }
    void pinyinKeys()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QCOMPARE(pinyinKey(text), key);
    }
};

QTEST_GUILESS_MAIN(TestDictionarySources)
#include "tst_dictionary_sources.moc"
