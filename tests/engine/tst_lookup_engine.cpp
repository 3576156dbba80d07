// Lookup rules of the built-in engine, on a small fixture dictionary.
#include "engine/LookupEngine.h"
#include "support/DictionaryFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace wl;
using wl::test::DictionaryFixture;

namespace {

// Builds a small dictionary whose entries are chosen to set off particular lookup rules, then
// checks the engine's replies exactly: status, body, order of candidates and labels. Queries enter
// as raw bytes with interface names through lookupFromWire(), so the reading of a request is
// tested together with the lookup, and a refusal comes back as an ordinary reply. The tests share
// one fixture and one engine, while those on caching, threads and a late database make engines of
// their own. Changing a fixture entry can therefore change the expected lists of several tests.
EntryGroup group(const QString &pos, const QStringList &defs)
{
    return {pos, defs, false};
}
// A group with no part of speech and the last flag set. The fixture uses it for lines that say
// what a word is a form of, such as "go的过去式".
EntryGroup notes(const QStringList &defs)
{
    return {QString(), defs, true};
}

// Fills the fixture and returns the path of the database it writes, which the engine is opened on.
// Entries depend on one another through base words, relations and ranking, so look for a word in
// the tests below before changing it.
QString buildFixture(DictionaryFixture &f)
{
    using E = DictionaryFixture::English;
    // The number orders completions, smaller first: for "hel" the expected list has "help" (300),
    // "hell" (2000), "hello" (2238) and "helicopter" (5000) in that order.
    f.add(E{"hello", 2238, "həˈləu", {group("interj.", {"喂", "嘿"})}, {}});
    f.add(E{"help", 300, "help", {group("v.", {"帮助", "帮忙"})}, {}});
    // Has the same number as "help" and names it as its base, so only the rule on base words can
    // explain why it is expected last for "hel".
    f.add(E{"helped", 300, {}, {notes({"help的过去式"}), group("v.", {"帮助"})}, "help"});
    f.add(E{"hell", 2000, "hel", {group("n.", {"地狱"})}, {}});
    f.add(E{"helicopter", 5000, {}, {group("n.", {"直升机"})}, {}});
    // Differs from the query "hel" in case alone, and its large number makes it rare. Typed as
    // "Hel" it is the word; typed as "hel" it must not be.
    f.add(E{"Hel", 300003, "hel", {group("n.", {"赫尔"})}, {}});
    f.add(E{"go", 35, "ɡəʊ", {group("vi.", {"去", "走"})}, {}});
    f.add(E{"went", 35, "went", {notes({"go的过去式"})}, "go"});
    // "the" and "ten" are each one slip away from "teh": two letters swapped, or one replaced.
    // With the number 1, "the" is the correction expected right after the typed word.
    f.add(E{"the", 1, "ðə", {group("art.", {"这", "那"})}, {}});
    f.add(E{"ten", 900, "ten", {group("num.", {"十"})}, {}});
    f.add(E{"teh", 300003, {}, {group("abbr.", {"测试设备"})}, {}});
    f.add(E{"hot", 500, "hɒt", {group("adj.", {"热的"})}, {}});
    f.add(E{"cold", 600, "kəʊld", {group("adj.", {"冷的"})}, {}});
    f.add(E{"happy", 700, "ˈhæpi", {group("adj.", {"快乐的"})}, {}});
    f.add(E{"glad", 1500, "ɡlæd", {group("adj.", {"高兴的"})}, {}});
    f.add(E{"cheerful", 4000, {}, {group("adj.", {"欢乐的"})}, {}});
    f.add(E{"look up", 400007, {}, {group({}, {"查寻", "仰望"})}, {}});
    // No forms are recorded for it, so "xeroxed" can be explained only by the rules for regular
    // endings.
    f.add(E{"xerox", 20000, {}, {group("v.", {"复印"})}, {}});
    f.add(E{"cafe", 5986, "kæˈfeɪ", {group("n.", {"咖啡馆"})}, {}});
    f.add(E{"T-shirt", 300010, {}, {group("n.", {"圆领汗衫"})}, {}});
    f.forms("T-shirt", {{"T-shirts", "复数"}});
    // "goes" and "gone" have no entries of their own, so the form list has to work from these
    // pairs alone. Their order here is the order expected in the answer.
    f.forms("go", {{"goes", "第三人称单数"}, {"went", "过去式"}, {"gone", "过去分词"}});
    f.antonyms("hot", {"cold"});
    f.related("happy", {"glad", "cheerful"});
    f.examples("hello", {"say \"hello\" to her"});
    // Differs on purpose from what ranking would give: "hello" stands before the more frequent
    // "help", and "helicopter" and "helped" are left out. The test for "he" can thus tell this
    // list from a computed one.
    f.prefixRow("he", {"hello", "help", "hell"});
    using C = DictionaryFixture::Chinese;
    f.add(C{"美丽", 100, {"měi lì"}, {{"beautiful"}}, {}});
    f.add(C{"美国", 50, {"Měi guó"}, {{"United States"}}, {}});
    // Two readings with a list of glosses for each, in the same order: "zhōng" goes with "middle"
    // and "among", "zhòng" with "to hit".
    f.add(C{"中", 1, {"zhōng", "zhòng"}, {{"middle", "among"}, {"to hit"}}, {}});
    // The last value is the traditional spelling; an entry with {} there has none, and its "form"
    // answer is expected to be empty.
    f.add(C{"中国", 2, {"Zhōng guó"}, {{"China"}}, "中國"});
    f.add(C{"电脑", 300, {"diàn nǎo"}, {{"computer"}}, "電腦"});
    f.add(C{"计算机", 400, {"jì suàn jī"}, {{"computer", "calculator"}}, "計算機"});
    f.add(C{"漂亮", 200, {"piào liang"}, {{"pretty", "beautiful"}}, {}});
    f.add(C{"丑陋", 900, {"chǒu lòu"}, {{"ugly"}}, "醜陋"});
    f.chineseRelated("美丽", {"漂亮", "美国"});
    f.chineseAntonyms("美丽", {"丑陋"});
    f.chineseRelated("电脑", {"计算机"});
    return f.write();
}

// A lookup as wordlarkd makes it: the request read from the interface's names and the
// query's bytes (a refusal is the reply), the engine's answer.
LookupReply lookupFromWire(const LookupEngine &engine, const QString &model, const QString &kind,
                           const QString &engineName, const QString &tone, const QByteArray &query)
{
    const auto request = lookupRequestFromWire(model, kind, engineName, tone, query);
    // The error of a refused request is itself a LookupReply, so callers check status and message
    // in the same way whether the reading or the lookup said no.
    return request ? engine.lookup(*request) : request.error();
}

// The answer as served.
QJsonObject parse(const LookupReply &reply)
{
    QJsonParseError error;
    const QByteArray body = reply.httpBody();
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // Logs the body and goes on with an empty object, so the caller's next check fails with the
    // cause already printed.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qWarning() << "not a JSON object:" << body;
    return doc.object();
}

// Keeps the casing as served, since the tests tell "Hel" from "hel" and expect "T-shirt" as
// written.
QStringList spells(const QJsonObject &answer)
{
    QStringList out;
    for (const QJsonValue &c : answer.value("candidates").toArray())
        out.append(c.toObject().value("spell").toString());
    return out;
}

// Reads one group, the first unless told otherwise. A group that does not exist gives an empty
// list, and value(0) on that gives an empty string.
QStringList definitions(const QJsonObject &answer, int group = 0)
{
    QStringList out;
    const auto explains = answer.value("word").toObject().value("explains").toArray();
    for (const QJsonValue &d : explains.at(group).toObject().value("definitions").toArray())
        out.append(d.toString());
    return out;
}

// Empty when the entry has no pronunciation, which is what rows with "" as their phonetic expect.
QString firstPhonetic(const QJsonObject &answer)
{
    return answer.value("word").toObject().value("phonetics").toArray().at(0).toObject().value("phonetic").toString();
}

} // namespace

class TestLookupEngine : public QObject
{
    Q_OBJECT

    DictionaryFixture m_fixture;
    // Declared after the fixture, so it is destroyed before it and the database is closed while
    // the fixture still exists.
    std::unique_ptr<LookupEngine> m_engine;

    // Puts the query first and gives the rest defaults, unlike lookupFromWire(), whose order is
    // that of the interface. The tone is fixed because these tests do not vary it.
    LookupReply ask(const QByteArray &query, const QString &kind = "prefix", const QString &model = "translation",
                    const QString &engine = {})
    {
        return lookupFromWire(*m_engine, model, kind, engine, "concise", query);
    }

private slots:
    void initTestCase() { m_engine = std::make_unique<LookupEngine>(buildFixture(m_fixture)); }

    // Each row spoils one thing and keeps the rest valid, so the status and message point to that
    // one cause. Names and bytes that cannot be read give 400, excess length 413, and requests
    // that need an AI service 501.
    void rejectsBadRequests_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // clang-format off
        QTest::newRow("model") << "translate" << "prefix" << "" << "concise" << QByteArray("go") << 400 << "未知的模式";
        QTest::newRow("kind") << "translation" << "synonym" << "" << "concise" << QByteArray("go") << 400 << "未知的查询类型";
        QTest::newRow("engine") << "translation" << "prefix" << "gpt" << "concise" << QByteArray("go") << 400 << "未知的引擎";
        QTest::newRow("tone") << "translation" << "prefix" << "" << "rude" << QByteArray("go") << 400 << "未知的语气";
        // The byte 0xff never occurs in UTF-8, so the whole query is refused instead of being
        // repaired or cut.
        QTest::newRow("bad byte") << "translation" << "prefix" << "" << "concise" << QByteArray("he\xffllo") << 400 << "UTF-8";
        // 0xc0 0xaf spells "/" (U+002F) in two bytes where one is enough; UTF-8 forbids such
        // longer spellings.
        QTest::newRow("overlong") << "translation" << "prefix" << "" << "concise" << QByteArray("\xc0\xaf") << 400 << "UTF-8";
        // These three bytes decode to U+D800, half of a surrogate pair, which is not a character
        // and has no valid UTF-8 form.
        QTest::newRow("surrogate") << "translation" << "prefix" << "" << "concise" << QByteArray("\xed\xa0\x80") << 400 << "UTF-8";
        // 0xe4 announces a sequence of three bytes, but only two are there.
        QTest::newRow("cut sequence") << "translation" << "prefix" << "" << "concise" << QByteArray("\xe4\xb8") << 400 << "UTF-8";
        QTest::newRow("1 MB") << "translation" << "prefix" << "" << "concise" << QByteArray(1 << 20, 'a') << 413 << "过长";
        QTest::newRow("5001 chars") << "translation" << "prefix" << "" << "concise" << QByteArray(5001, 'a') << 413 << "过长";
        QTest::newRow("polish") << "polish" << "prefix" << "ai" << "friendly" << QByteArray("go") << 501 << "润色需要配置 AI 服务";
        // No spaces mark the words in the Chinese row that follows, so a sentence has to be
        // recognised both from four English words and from six Han characters in a row.
        QTest::newRow("sentence") << "translation" << "prefix" << "" << "concise" << QByteArray("go there now please") << 501 << "整句翻译需要配置 AI 服务";
        QTest::newRow("chinese sentence") << "translation" << "prefix" << "ai" << "concise" << QByteArray("今天天气很好") << 501 << "整句翻译";
        QTest::newRow("sentence suggestion") << "translation" << "suggestion" << "ai" << "concise" << QByteArray("go there now please") << 501 << "整句翻译";
        // clang-format on
    }
    void rejectsBadRequests()
    {
        QFETCH(QString, model);
        QFETCH(QString, kind);
        QFETCH(QString, engine);
        QFETCH(QString, tone);
        QFETCH(QByteArray, query);
        QFETCH(int, status);
        QFETCH(QString, message);
        const LookupReply reply = lookupFromWire(*m_engine, model, kind, engine, tone, query);
        QCOMPARE(reply.status, status);
        // Rows may give just the telling part of a message, such as "UTF-8" or "过长", so the
        // wording around it is free to change.
        QVERIFY2(reply.message.contains(message), qPrintable(reply.message));
        // Refusals are served as plain text, with the message itself as the body; startsWith()
        // leaves room for a charset after the type.
        QVERIFY(reply.contentType().startsWith("text/plain"));
        QCOMPARE(QString::fromUtf8(reply.httpBody()), reply.message);
    }

    void emptyQueries_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("spaces") << QByteArray(" \t\n ");
        // Control characters count as blank, so a query made of nothing else is treated like an
        // empty one.
        QTest::newRow("controls") << QByteArray("\x01\x02\x7f");
    }
    void emptyQueries()
    {
        QFETCH(QByteArray, query);
        const LookupReply reply = ask(query);
        QCOMPARE(reply.status, 200);
        // Nothing to look up is not an error: the status stays 200 and the body is exactly an
        // empty object, compared byte for byte.
        QCOMPARE(reply.httpBody(), QByteArray("{}"));
    }

    void wordEntries_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QString>("phonetic");
        QTest::addColumn<QString>("definition");
        QTest::addColumn<QString>("firstCandidate");
        // clang-format off
        QTest::newRow("plain") << QByteArray("hello") << "həˈləu" << "喂" << "hello";
        QTest::newRow("any case, spaces around") << QByteArray("  HeLLo ") << "həˈləu" << "喂" << "hello";
        // The control character acts as a space, so the two halves become the phrase "look up" and
        // do not run together as "lookup".
        QTest::newRow("control char inside") << QByteArray("look\x01up") << "" << "查寻" << "look up";
        QTest::newRow("phrase") << QByteArray("look   up") << "" << "查寻" << "look up";
        // The entry shown is that of "went" itself, while its base "go" leads the candidates, so
        // the reader can move on to the main word.
        QTest::newRow("form leads to base") << QByteArray("went") << "went" << "go的过去式" << "go";
        // There is no entry to show, so the engine makes one: the definition names the base and
        // the possible forms, and the pronunciation stays empty.
        QTest::newRow("regular form") << QByteArray("xeroxed") << "" << "xerox的过去式或过去分词" << "xerox";
        QTest::newRow("accents the dictionary leaves out") << QByteArray("Caf\xC3\xA9") << "kæˈfeɪ" << "咖啡馆" << "cafe";
        // Needs two steps at once: full-width letters become ordinary ones and the accent is
        // dropped, giving "cafe".
        QTest::newRow("full-width letters") << QString::fromUtf8("ｃａｆé").toUtf8() << "kæˈfeɪ" << "咖啡馆" << "cafe";
        QTest::newRow("rare headword with forms in other casing") << QByteArray("t-shirt") << "" << "圆领汗衫" << "T-shirt";
        QTest::newRow("name in its casing") << QByteArray("Hel") << "hel" << "赫尔" << "Hel";
        QTest::newRow("chinese") << QByteArray("美丽") << "měi lì" << "beautiful" << "美丽";
        QTest::newRow("traditional") << QByteArray("電腦") << "diàn nǎo" << "computer" << "电脑";
        QTest::newRow("ai engine still a word") << QByteArray("go") << "ɡəʊ" << "去" << "go";
        // clang-format on
    }
    void wordEntries()
    {
        QFETCH(QByteArray, query);
        QFETCH(QString, phonetic);
        QFETCH(QString, definition);
        QFETCH(QString, firstCandidate);
        // Names the "ai" engine for each row, not just the last: a query that is a dictionary word
        // is still answered from the dictionary.
        const LookupReply reply = ask(query, "prefix", "translation", "ai");
        QCOMPARE(reply.status, 200);
        const QJsonObject answer = parse(reply);
        QVERIFY(answer.value("word").isObject());
        QCOMPARE(firstPhonetic(answer), phonetic);
        QCOMPARE(definitions(answer).value(0), definition);
        QCOMPARE(spells(answer).value(0), firstCandidate);
        QVERIFY(!answer.value("translations").toArray().at(0).toObject().value("translation").toString().isEmpty());
    }

    void completions_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QStringList>("expected");
        // Rare name "Hel" is not the word for "hel"; "helped" follows the others because its
        // base "help" is a completion too.
        QTest::newRow("hel") << QByteArray("hel") << QStringList{"help", "hell", "hello", "helicopter", "helped"};
        QTest::newRow("precomputed list used as is") << QByteArray("he") << QStringList{"hello", "help", "hell"};
        // "hello" needs one letter replaced, "w" by its neighbour "e"; "hell" also needs the final
        // "o" dropped, so it comes second.
        QTest::newRow("misspelling, keyboard neighbour") << QByteArray("hwllo") << QStringList{"hello", "hell"};
        QTest::newRow("chinese by frequency") << QByteArray("美") << QStringList{"美国", "美丽"};
        QTest::newRow("nothing close") << QByteArray("qqqqzzzz") << QStringList{};
        // Pinyin typed for Chinese words: exact spellings by frequency, then longer words.
        QTest::newRow("pinyin") << QByteArray("meili") << QStringList{"美丽"};
        QTest::newRow("pinyin, syllables apart, tone marks")
            << QByteArray("Zh\xC5\x8Dng gu\xC3\xB3") << QStringList{"中国"};
        // Both readings of "中" begin with "zhon", yet the word may be listed only once.
        QTest::newRow("pinyin beginning, readings merged") << QByteArray("zhon") << QStringList{"中", "中国"};
        // Neither word is spelled "mei" in full, so frequency decides: "美国" (50) comes before "美丽"
        // (100).
        QTest::newRow("pinyin beginning, by frequency") << QByteArray("mei") << QStringList{"美国", "美丽"};
    }
    void completions()
    {
        QFETCH(QByteArray, query);
        QFETCH(QStringList, expected);
        const QJsonObject answer = parse(ask(query));
        QVERIFY(!answer.contains("word"));
        // Compares the whole list, so an extra candidate or a changed order fails as much as a
        // missing one.
        QCOMPARE(spells(answer), expected);
    }

    // "teh" has an entry and stays first, but its large number marks it as rare, so the likelier
    // "the" is offered next.
    void rareWordAlsoOffersCorrections()
    {
        const QJsonObject answer = parse(ask("teh"));
        QVERIFY(answer.value("word").isObject());
        QCOMPARE(spells(answer).mid(0, 2), (QStringList{"teh", "the"}));
    }

    void features_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("firstExplain");
        QTest::newRow("forms") << QByteArray("go") << "form" << QStringList{"goes", "went", "gone"} << "第三人称单数";
        QTest::newRow("antonyms") << QByteArray("hot") << "antonym" << QStringList{"cold"} << "冷的";
        QTest::newRow("related") << QByteArray("happy") << "suggestion" << QStringList{"glad", "cheerful"} << "高兴的";
        // An empty explanation is what the chain of at(0) calls gives when there are no
        // candidates.
        QTest::newRow("none known") << QByteArray("cold") << "antonym" << QStringList{} << "";
        QTest::newRow("chinese related") << QByteArray("美丽") << "suggestion" << QStringList{"漂亮", "美国"}
                                         << "pretty";
        QTest::newRow("chinese antonyms") << QByteArray("美丽") << "antonym" << QStringList{"丑陋"} << "ugly";
        QTest::newRow("chinese by traditional spelling")
            << QByteArray("電腦") << "suggestion" << QStringList{"计算机"} << "computer";
        QTest::newRow("chinese none known") << QByteArray("电脑") << "antonym" << QStringList{} << "";
        QTest::newRow("chinese without other spellings") << QByteArray("美丽") << "form" << QStringList{} << "";
        QTest::newRow("chinese forms: traditional spelling")
            << QByteArray("电脑") << "form" << QStringList{"電腦"} << "繁体";
        // The direction depends on what was typed: the simplified word offers its traditional
        // spelling, and the traditional one offers the simplified.
        QTest::newRow("chinese forms: typed traditional")
            << QByteArray("電腦") << "form" << QStringList{"电脑"} << "简体";
    }
    void features()
    {
        QFETCH(QByteArray, query);
        QFETCH(QString, kind);
        QFETCH(QStringList, expected);
        QFETCH(QString, firstExplain);
        const QJsonObject answer = parse(ask(query, kind, "translation", "ai"));
        QVERIFY2(answer.value("word").isObject(), "the word stays, so the feature row stays on screen");
        // Relations keep the order in which the fixture lists them, so this is a check of order as
        // well as content.
        QCOMPARE(spells(answer), expected);
        const auto first = answer.value("candidates").toArray().at(0).toObject();
        QCOMPARE(first.value("explains").toArray().at(0).toObject().value("definitions").toArray().at(0).toString(),
                 firstExplain);
    }

    // The quotes inside the sentence have to be escaped in the body and come back unchanged after
    // parsing. The fixture gives no translation, so an empty one is expected.
    void examples()
    {
        const QJsonObject answer = parse(ask("hello", "example", "translation", "ai"));
        const QJsonArray examples = answer.value("examples").toArray();
        QCOMPARE(examples.size(), 1);
        QCOMPARE(examples.at(0).toObject().value("source").toString(), QString("say \"hello\" to her"));
        QCOMPARE(examples.at(0).toObject().value("translation").toString(), QString());
    }

    // Each reading has its own pronunciation and its own group of definitions, with the pinyin in
    // the place of the part of speech. The word itself is still a single candidate.
    void chineseReadingsAreGroups()
    {
        const QJsonObject answer = parse(ask("中"));
        const QJsonArray phonetics = answer.value("word").toObject().value("phonetics").toArray();
        QCOMPARE(phonetics.size(), 2);
        const QJsonArray explains = answer.value("word").toObject().value("explains").toArray();
        QCOMPARE(explains.at(1).toObject().value("part_of_speech").toString(), QString("zhòng"));
        QCOMPARE(spells(answer), (QStringList{"中", "中国"}));
    }

    void missingDatabaseAnswers503UntilItAppears()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("later.sqlite");
        // Made before the database exists: construction must succeed and the lookup must report
        // the problem. It is declared after the temporary directory, so it is destroyed before the
        // directory is removed.
        LookupEngine engine(path);
        const LookupReply reply = lookupFromWire(engine, "translation", "prefix", "", "concise", "hello");
        QCOMPARE(reply.status, 503);
        QVERIFY(reply.message.contains("离线词典不可用"));
        QVERIFY(QFile::copy(m_engine->databasePath(), path));
        // The same engine has to answer now, which shows that a failed opening is not remembered
        // and the file is tried again.
        QCOMPARE(lookupFromWire(engine, "translation", "prefix", "", "concise", "hello").status, 200);
    }

    // Answers served again from the cache of recent answers, typed and as JSON, are those
    // made afresh by an engine that keeps none; an asker of JSON alone (a server) gets the
    // same JSON, also when the answer was first made for one that read it typed.
    void cachedAnswersAreTheFreshOnes_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<bool>>("jsonOnly"); // of each ask in turn
        const QList<QPair<QByteArray, QString>> asks{
            {"hello", "prefix"},   {"hel", "prefix"},   {"helped", "prefix"}, {"xeroxed", "prefix"},
            {"teh", "prefix"},     {"go", "form"},      {"hot", "antonym"},   {"happy", "suggestion"},
            {"hello", "example"},  {"cold", "example"}, {"中国", "prefix"},   {"中國", "form"},
            {"zhongguo", "prefix"}};
        // Four rows for each of the 13 pairs, 52 in all. The mixed rows matter most, since there
        // the kept answer was first made for the other sort of asker.
        for (const auto &[query, kind] : asks) {
            const QByteArray name = query + ' ' + kind.toUtf8();
            QTest::newRow(name + ", typed") << query << kind << QList<bool>{false, false, false};
            QTest::newRow(name + ", json") << query << kind << QList<bool>{true, true, true};
            QTest::newRow(name + ", typed then json") << query << kind << QList<bool>{false, true, true};
            QTest::newRow(name + ", json then typed") << query << kind << QList<bool>{true, true, false};
        }
    }
    void cachedAnswersAreTheFreshOnes()
    {
        QFETCH(QByteArray, query);
        QFETCH(QString, kind);
        QFETCH(QList<bool>, jsonOnly);
        auto request = lookupRequestFromWire(u"translation", kind, u"", u"concise", query);
        QVERIFY(request);
        // The last argument, 0, keeps no answers, so this reply is certain to be made from the
        // dictionary and can serve as the standard.
        const LookupEngine uncached(m_engine->databasePath(), nullptr, 0);
        const LookupReply fresh = uncached.lookup(*request);
        QCOMPARE(fresh.status, 200);
        // New for each row, so the first ask has to make the answer and the later ones can be
        // served from the cache. The shared engine might already hold the answer from an earlier
        // test.
        const LookupEngine cached(m_engine->databasePath());
        for (qsizetype i = 0; i < jsonOnly.size(); ++i) {
            request->jsonOnly = jsonOnly[i];
            const LookupReply reply = cached.lookup(*request);
            QCOMPARE(reply.status, 200);
            // A typed reader does not ask for the JSON: it may not be written yet for the next.
            if (jsonOnly[i])
                QCOMPARE(reply.httpBody(), fresh.httpBody());
            else
                QVERIFY(reply.answer == fresh.answer);
        }
    }

    // Threads making different answers at once each get their own, with nothing kept between
    // lookups (every answer is made from the dictionary).
    void concurrentDifferentLookupsAgree()
    {
        const LookupEngine uncached(m_engine->databasePath(), nullptr, 0);
        const QList<QPair<QByteArray, QString>> asks{{"hello", "prefix"},  {"he", "prefix"},        {"teh", "prefix"},
                                                     {"go", "form"},       {"happy", "suggestion"}, {"中国", "prefix"},
                                                     {"xeroxed", "prefix"}};
        // Worked out on one thread before the others start, so the threads compare with results
        // that no concurrency could have touched.
        QList<QByteArray> expected;
        for (const auto &[query, kind] : asks)
            expected.append(lookupFromWire(uncached, "translation", kind, "", "concise", query).httpBody());
        // The threads count instead of using QCOMPARE, which on failure would return from the
        // lambda alone; the test thread checks the total after joining.
        std::atomic<int> mismatches = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // Takes t by value because the loop changes it while the threads run. The other
            // captures are references, which stay valid as the threads are joined before this
            // function returns.
            threads.emplace_back([&, t] {
                for (int i = 0; i < 300; ++i) {
                    // Shifts each thread by one place: at i = 0 the four threads ask for entries 0
                    // to 3 of the seven, so different answers tend to be in the making at the same
                    // time.
                    const qsizetype k = (i + t) % asks.size();
                    const auto &[query, kind] = asks[k];
                    if (lookupFromWire(uncached, "translation", kind, "", "concise", query).httpBody() != expected[k])
                        ++mismatches;
                }
            });
        }
        for (auto &t : threads)
            t.join();
        QCOMPARE(mismatches.load(), 0);
    }

    // The counterpart with one query on the shared engine, which keeps recent answers: 4 threads
    // ask 200 times each, so 800 replies must equal the one made beforehand. The concern here is
    // many readers of the same answer, not different answers being mixed up.
    void concurrentLookupsAgree()
    {
        const QByteArray expected = ask("hel").httpBody();
        std::atomic<int> mismatches = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < 200; ++i) {
                    if (ask("hel").httpBody() != expected)
                        ++mismatches;
                }
            });
        }
        for (auto &t : threads)
            t.join();
        QCOMPARE(mismatches.load(), 0);
    }
};

// Runs with a QCoreApplication and needs no display. The .moc include must follow the class, since
// the generated code refers to its full definition.
QTEST_GUILESS_MAIN(TestLookupEngine)
#include "tst_lookup_engine.moc"
