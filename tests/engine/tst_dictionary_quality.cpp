// Answers of the real compiled dictionary for common queries. Skipped when the build was
// configured without the dictionary (WORDLARK_BUILD_DICTIONARY=OFF).
#include "engine/DictionaryLocation.h"
#include "engine/LookupEngine.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace wl;

namespace {

// Puts common queries to the compiled dictionary through LookupEngine and checks the JSON that
// comes back, so poor dictionary data fails under the name of the word concerned. One engine is
// opened before the tests and shared by them. A query goes through ask(), which builds the request
// and parses the reply's body, and small helpers then pull out spellings, definitions or the first
// pronunciation. Where several answers would do, a row lists alternatives, and ranking is checked
// by looking at just the first few results.
QJsonObject ask(const LookupEngine &engine, const QString &query, const QString &kind = "prefix")
{
    LookupRequest request;
    // The name must be one that lookupKindFromName knows, because its result is unwrapped here
    // with no fallback.
    request.kind = lookupKindFromName(kind).value();
    request.text = query;
    const LookupReply reply = engine.lookup(request);
    // An error reply is logged, not failed, here: its body is no JSON object, so the caller gets
    // an empty object and its own check on "word" or "candidates" fails, with this warning as the
    // explanation.
    if (reply.status != 200)
        qWarning() << query << reply.status << reply.message;
    return QJsonDocument::fromJson(reply.httpBody()).object();
}

// Joins the definitions of the groups in the order served, so a cut of the result can span groups:
// {a, b} and {c} give a, b, c. An answer without a word gives an empty list, since missing JSON
// values convert to empty ones.
QStringList flatDefinitions(const QJsonObject &answer)
{
    QStringList out;
    for (const QJsonValue &g : answer.value("word").toObject().value("explains").toArray()) {
        for (const QJsonValue &d : g.toObject().value("definitions").toArray())
            out.append(d.toString());
    }
    return out;
}

// Lowers the case of each spelling, so expected words have to be written in lower case: a
// candidate "Hello" matches "hello". The order of the candidates is kept, as the ranking checks
// depend on it.
QStringList spells(const QJsonObject &answer)
{
    QStringList out;
    for (const QJsonValue &c : answer.value("candidates").toArray())
        out.append(c.toObject().value("spell").toString().toLower());
    return out;
}

// Gives an empty string when there is no word or no pronunciation: at(0) on an empty QJsonArray
// yields an undefined value, not a crash, and the rest of the chain carries that through.
QString firstPhonetic(const QJsonObject &answer)
{
    return answer.value("word").toObject().value("phonetics").toArray().at(0).toObject().value("phonetic").toString();
}

} // namespace

class TestDictionaryQuality : public QObject
{
    Q_OBJECT
    std::unique_ptr<LookupEngine> m_engine;

private slots:
    // Runs once before the other slots. A skip or a failure here stops Qt Test from running them,
    // which is why they dereference m_engine without checking it.
    void initTestCase()
    {
        const QString path =
            QStringLiteral(WORDLARK_BINARY_DIR "/share/wordlark/") + QLatin1String(kDictionaryFileName);
        if (!QFileInfo::exists(path))
            QSKIP("the dictionary database was not built (WORDLARK_BUILD_DICTIONARY=OFF)");
        m_engine = std::make_unique<LookupEngine>(path);
        // A file that exists may still not open as a dictionary; checking it once here gives one
        // clear failure instead of one for each row below.
        QVERIFY(m_engine->ensureOpen());
    }

    void commonWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QStringList>("acceptable"); // any of these among the first three definitions
        const QList<QPair<QString, QStringList>> rows = {
            {"hello", {"喂", "你好", "哈罗"}},
            {"good", {"好的", "好"}},
            {"water", {"水"}},
            {"book", {"书", "书籍"}},
            {"computer", {"计算机", "电脑"}},
            {"beautiful", {"美丽的", "美的"}},
            {"run", {"跑", "奔跑"}},
            {"eat", {"吃"}},
            {"house", {"房子", "住宅", "房屋"}},
            {"happy", {"快乐的", "幸福的", "高兴的"}},
            {"friend", {"朋友"}},
            {"school", {"学校"}},
            {"time", {"时间"}},
            {"work", {"工作"}},
            {"love", {"爱", "热爱", "爱情"}},
            {"big", {"大的", "巨大的"}},
            {"small", {"小的"}},
            {"fast", {"快速的", "快的", "迅速的"}},
            {"city", {"城市", "都市"}},
            {"car", {"汽车", "小汽车", "车"}},
            {"dog", {"狗", "犬"}},
            {"cat", {"猫"}},
            {"money", {"钱", "货币", "金钱"}},
            {"language", {"语言"}},
            {"learn", {"学习", "学会"}},
            {"write", {"写", "书写"}},
            {"read", {"读", "阅读"}},
            {"music", {"音乐"}},
            {"question", {"问题", "疑问"}},
            {"important", {"重要的"}},
            {"teacher", {"教师", "老师"}},
            {"world", {"世界"}},
        };
        // The word is also the row's name, so a failure report says which word went wrong.
        for (const auto &[word, acceptable] : rows)
            QTest::newRow(qPrintable(word)) << word << acceptable;
    }
    // Looks at the first three definitions across groups, and one acceptable translation among
    // them is enough. The comparison is of whole definitions: "好" does not match a definition
    // "好的", which is why "good" lists both.
    void commonWords()
    {
        QFETCH(QString, word);
        QFETCH(QStringList, acceptable);
        const QJsonObject answer = ask(*m_engine, word);
        // Completions can come back without an entry for the query itself, so the entry is
        // required before its definitions are read.
        QVERIFY2(answer.value("word").isObject(), "no word entry");
        const QStringList firstThree = flatDefinitions(answer).mid(0, 3);
        const bool found =
            std::any_of(acceptable.begin(), acceptable.end(), [&](const QString &a) { return firstThree.contains(a); });
        QVERIFY2(found, qPrintable(firstThree.join(" / ")));
        QVERIFY2(!firstPhonetic(answer).isEmpty(), "no phonetic");
    }

    // The source's own notations do not leak: its full-stop stress mark becomes IPA, escapes
    // and field labels ("[计]") are not shown as definitions, and a
    // definition given under a part of speech is not repeated under a domain tag or in the
    // short explanation of a candidate.
    void entriesAreClean_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("phonetic");
        // An empty pronunciation means that the row has no exact one to compare and is there for
        // the general checks.
        for (const char *w : {"international", "abbreviation", "hellos", "interest", "computer", "a"})
            QTest::newRow(w) << QString::fromLatin1(w) << QString();
        QTest::newRow("international: secondary stress") << "international" << QString::fromUtf8("ˌintəˈnæʃənəl");
    }
    // Walks the word's groups first and then the candidates, because repetition is judged
    // differently in each: between groups for the word, within one candidate for the short
    // explanations.
    void entriesAreClean()
    {
        QFETCH(QString, word);
        QFETCH(QString, phonetic);
        const QJsonObject answer = ask(*m_engine, word);
        const QString first = firstPhonetic(answer);
        QVERIFY2(!first.contains(u'.'), qPrintable(first));
        if (!phonetic.isEmpty())
            QCOMPARE(first, phonetic);
        // Fills up as the groups are walked, so a group without a part of speech is compared with
        // the labelled groups before it. A definition under "n." that turns up again in a later
        // unlabelled group fails.
        QStringList underPartOfSpeech;
        for (const QJsonValue &g : answer.value("word").toObject().value("explains").toArray()) {
            const QJsonObject group = g.toObject();
            for (const QJsonValue &d : group.value("definitions").toArray()) {
                // Matches one or two Han characters in square brackets at the very start, so "[计]"
                // is caught with or without text after it, while brackets further in are left
                // alone. It is static so that the pattern is compiled once, not for each
                // definition.
                static const QRegularExpression fieldLabel(QStringLiteral("^\\[\\p{Han}{1,2}\\]"));
                // The character class holds a carriage return and a backslash; the doubled escapes
                // are for the C++ literal and then for the regular expression.
                QVERIFY2(!d.toString().contains(QRegularExpression(QStringLiteral("[\\r\\\\]")))
                             && !fieldLabel.match(d.toString()).hasMatch(),
                         qPrintable(d.toString()));
                if (!group.value("part_of_speech").toString().isEmpty())
                    underPartOfSpeech.append(d.toString());
                else
                    QVERIFY2(!underPartOfSpeech.contains(d.toString()), qPrintable(d.toString()));
            }
        }
        for (const QJsonValue &c : answer.value("candidates").toArray()) {
            // Starts empty for each candidate but covers its groups together: two candidates may
            // share a definition, one candidate may not show it twice.
            QStringList seen;
            for (const QJsonValue &e : c.toObject().value("explains").toArray())
                for (const QJsonValue &d : e.toObject().value("definitions").toArray()) {
                    QVERIFY2(!seen.contains(d.toString()),
                             qPrintable(c.toObject().value("spell").toString() + ": " + d.toString()));
                    seen.append(d.toString());
                }
        }
    }

    void completionsInTopFive_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("hel") << "hel" << QStringList{"hello", "help"};
        QTest::newRow("inter") << "inter" << QStringList{"interest", "international"};
        QTest::newRow("beau") << "beau" << QStringList{"beautiful", "beauty"};
        QTest::newRow("中") << "中" << QStringList{"中国"};
    }
    void completionsInTopFive()
    {
        QFETCH(QString, prefix);
        QFETCH(QStringList, expected);
        // Each expected word has to be among the first five, in whatever order; mid() copes with a
        // shorter list.
        const QStringList top = spells(ask(*m_engine, prefix)).mid(0, 5);
        for (const QString &e : expected)
            QVERIFY2(top.contains(e), qPrintable(e + " not in " + top.join(", ")));
    }

    void prefixThatIsNoWord()
    {
        // Tests for the key itself: for a prefix that is no word the answer leaves "word" out, and
        // candidates alone remain.
        const QJsonObject answer = ask(*m_engine, "hel");
        QVERIFY(!answer.contains("word"));
    }

    // The typed "w" sits next to "e" on the keyboard, and the correction has to come first.
    // value(0) gives an empty string for an empty list, so having no candidates is an ordinary
    // failure.
    void misspelling() { QCOMPARE(spells(ask(*m_engine, "hwllo")).value(0), QString("hello")); }

    // Pinyin typed without tones finds the Chinese word first.
    void pinyinTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("word");
        QTest::newRow("xuexi") << "xuexi" << QString::fromUtf8("学习");
        QTest::newRow("pengyou") << "pengyou" << QString::fromUtf8("朋友");
        QTest::newRow("dianhua") << "dianhua" << QString::fromUtf8("电话");
        QTest::newRow("ni hao") << "ni hao" << QString::fromUtf8("你好");
        // "v" is the usual way to type "ü" on a plain keyboard, so "lvse" stands for "lǜ sè".
        QTest::newRow("lvse") << "lvse" << QString::fromUtf8("绿色");
        // The last syllable is unfinished: "zhongg" is "zhong" plus the first letter of "guo".
        QTest::newRow("beginning: zhongg") << "zhongg" << QString::fromUtf8("中国");
    }
    void pinyinTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, word);
        const QJsonObject answer = ask(*m_engine, typed);
        // The Chinese word has to be the very first candidate. Once this has passed, a candidate
        // is known to exist and its explanation can be read below.
        QCOMPARE(spells(answer).value(0), word);
        const QJsonArray explains = answer.value("candidates").toArray().at(0).toObject().value("explains").toArray();
        QVERIFY(!explains.isEmpty());
    }

    void features_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("expected"); // all must be among the candidates
        // clang-format off
        QTest::newRow("forms of go") << "go" << "form" << QStringList{"went", "gone", "going", "goes"};
        QTest::newRow("forms of child") << "child" << "form" << QStringList{"children"};
        QTest::newRow("forms of good") << "good" << "form" << QStringList{"better", "best"};
        QTest::newRow("antonym of hot") << "hot" << "antonym" << QStringList{"cold"};
        QTest::newRow("antonym of good") << "good" << "antonym" << QStringList{"bad"};
        QTest::newRow("antonym of increase") << "increase" << "antonym" << QStringList{"decrease"};
        // clang-format on
    }
    // Unlike the completion test, this sets no limit on position: each expected word may stand
    // anywhere among the candidates.
    void features()
    {
        QFETCH(QString, word);
        QFETCH(QString, kind);
        QFETCH(QStringList, expected);
        const QStringList got = spells(ask(*m_engine, word, kind));
        for (const QString &e : expected)
            QVERIFY2(got.contains(e), qPrintable(e + " not in " + got.join(", ")));
    }

    // Compares the label of "went" when it comes up; that it is listed at all is required by the
    // row "forms of go". The label is read from the place where other candidates carry a
    // definition.
    void formLabelsAreChinese()
    {
        const QJsonArray candidates = ask(*m_engine, "go", "form").value("candidates").toArray();
        for (const QJsonValue &c : candidates) {
            if (c.toObject().value("spell").toString() == u"went")
                QCOMPARE(c.toObject()
                             .value("explains")
                             .toArray()
                             .at(0)
                             .toObject()
                             .value("definitions")
                             .toArray()
                             .at(0)
                             .toString(),
                         QString("过去式"));
        }
    }

    // One plausible word at any position is enough, so the test survives changes in how related
    // words are ranked.
    void relatedWordsOfHappy()
    {
        const QStringList got = spells(ask(*m_engine, "happy", "suggestion"));
        const QStringList plausible = {"glad",    "cheerful",  "content", "joyful",
                                       "pleased", "delighted", "bright",  "contented"};
        QVERIFY2(std::any_of(plausible.begin(), plausible.end(), [&](const QString &p) { return got.contains(p); }),
                 qPrintable(got.join(", ")));
    }

    // Requires at least one example and a "translation" key in each; the value of that key is not
    // looked at, so it may be empty.
    void examplesUseTheWord()
    {
        const QJsonArray examples = ask(*m_engine, "go", "example").value("examples").toArray();
        QVERIFY(!examples.isEmpty());
        for (const QJsonValue &e : examples)
            QVERIFY(e.toObject().contains("translation"));
    }

    void chineseWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("pinyin");
        QTest::addColumn<QString>("gloss");
        // clang-format off
        QTest::newRow("美丽") << "美丽" << "měi lì" << "beautiful";
        QTest::newRow("电脑") << "电脑" << "diàn nǎo" << "computer";
        QTest::newRow("学习") << "学习" << "xué xí" << "to learn";
        // clang-format on
    }
    // The pronunciation must match exactly, with tone marks and a space between syllables, while
    // the gloss may stand in any group but must be a whole definition, such as "to learn".
    void chineseWords()
    {
        QFETCH(QString, word);
        QFETCH(QString, pinyin);
        QFETCH(QString, gloss);
        const QJsonObject answer = ask(*m_engine, word);
        QCOMPARE(firstPhonetic(answer), pinyin);
        QVERIFY2(flatDefinitions(answer).contains(gloss), qPrintable(flatDefinitions(answer).join(" / ")));
    }

    void chineseRelations_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("within");
        QTest::addColumn<QStringList>("acceptable"); // any of these among the first `within`
        // clang-format off
        QTest::newRow("related to 美丽") << "美丽" << "suggestion" << 5 << QStringList{"漂亮", "美", "美好", "好看", "秀丽"};
        QTest::newRow("related to 快乐") << "快乐" << "suggestion" << 5 << QStringList{"高兴", "愉快", "开心", "欢喜", "快活", "幸福"};
        QTest::newRow("related to 学习") << "学习" << "suggestion" << 5 << QStringList{"学", "研究", "学会", "读书"};
        QTest::newRow("antonym of 热") << "热" << "antonym" << 3 << QStringList{"冷", "寒冷"};
        QTest::newRow("antonym of 增加") << "增加" << "antonym" << 3 << QStringList{"减少", "降低"};
        QTest::newRow("antonym of 美丽") << "美丽" << "antonym" << 3 << QStringList{"丑陋", "难看", "丑"};
        QTest::newRow("antonym of 好") << "好" << "antonym" << 3 << QStringList{"坏", "差", "错"};
        // clang-format on
    }
    // The word's own entry must stay in the answer beside the relations. The ranking check looks
    // at the first `within` candidates, but the word itself may not appear anywhere in the list.
    void chineseRelations()
    {
        QFETCH(QString, word);
        QFETCH(QString, kind);
        QFETCH(int, within);
        QFETCH(QStringList, acceptable);
        const QJsonObject answer = ask(*m_engine, word, kind);
        QVERIFY(answer.value("word").isObject());
        const QStringList got = spells(answer);
        QVERIFY2(!got.contains(word), qPrintable(got.join(", ")));
        const QStringList first = got.mid(0, within);
        QVERIFY2(std::any_of(acceptable.begin(), acceptable.end(), [&](const QString &a) { return first.contains(a); }),
                 qPrintable(got.join(", ")));
        // Each candidate carries its English gloss, as completions do.
        for (const QJsonValue &c : answer.value("candidates").toArray()) {
            // A candidate without explanations ends in an empty array here, so the check below
            // reports its spelling.
            const QJsonArray defs =
                c.toObject().value("explains").toArray().at(0).toObject().value("definitions").toArray();
            QVERIFY2(!defs.isEmpty() && !defs.at(0).toString().isEmpty(),
                     qPrintable(c.toObject().value("spell").toString()));
        }
    }

    void phrases_data()
    {
        QTest::addColumn<QString>("phrase");
        QTest::newRow("look up") << "look up";
        QTest::newRow("in spite of") << "in spite of";
    }
    // A query with spaces can still be a dictionary entry: these phrases must be answered as
    // words, not refused as sentences the way sentenceNeedsAi() expects.
    void phrases()
    {
        QFETCH(QString, phrase);
        QVERIFY(ask(*m_engine, phrase).value("word").isObject());
    }

    // Calls the engine directly because ask() drops the status, which is the point here. The kind
    // keeps its default, and 501 says that the built-in dictionary does not translate sentences.
    void sentenceNeedsAi()
    {
        LookupRequest request;
        request.text = QStringLiteral("the weather is lovely today");
        const LookupReply reply = m_engine->lookup(request);
        QCOMPARE(reply.status, 501);
    }
};

// Makes a main() with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDictionaryQuality)
#include "tst_dictionary_quality.moc"
