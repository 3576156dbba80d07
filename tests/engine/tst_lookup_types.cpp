// The lookup's typed values at the HTTP edge: the names of kinds, models and tones, the request
// read from the interface's values, and the answer written as the interface's JSON and read
// back from another service.
#include "engine/LookupTypes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace wl;

// A test function with a _data twin runs once per row. A failed check returns from the function,
// so it ends that row only and the remaining rows still run.
class TestLookupTypes : public QObject
{
    Q_OBJECT

private slots:
    // Every value has one name, and the name reads back as that value.
    void namesRoundTrip()
    {
        // Collected in the order of kLookupKinds, so the comparison after the loop pins the
        // spelling, the order and the number of kinds. A new kind fails here until it is added to
        // the expected list.
        QStringList names;
        for (LookupKind k : kLookupKinds) {
            QVERIFY(lookupKindFromName(lookupKindName(k)) == k);
            names << lookupKindName(k);
        }
        QCOMPARE(names, (QStringList{"prefix", "suggestion", "form", "antonym", "example"}));
        // Models and tones are listed by hand, unlike the kinds, so a new one is covered only once
        // it is added to these loops.
        for (LookupModel m : {LookupModel::Translation, LookupModel::Polish})
            QVERIFY(lookupModelFromName(lookupModelName(m)) == m);
        for (LookupTone t : {LookupTone::Concise, LookupTone::Friendly, LookupTone::Professional})
            QVERIFY(lookupToneFromName(lookupToneName(t)) == t);
        // A round trip alone would still pass if two names were swapped in both directions. These
        // literal spellings tie a value to its name.
        QCOMPARE(lookupKindName(LookupKind::Antonym), QStringLiteral("antonym"));
        QCOMPARE(lookupToneName(LookupTone::Professional), QStringLiteral("professional"));
    }

    void requestFromNames_data()
    {
        // The first four columns are the input. A row with a refusal expects an error, and its
        // last three columns are fillers that the test doesn't fetch.
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("refusal"); // "" when read
        // Enum values travel as int, and the test casts what it read the same way, so a mismatch
        // prints as two numbers.
        QTest::addColumn<int>("readKind");
        QTest::addColumn<bool>("ai");
        QTest::addColumn<int>("readTone");
        // clang-format off
        QTest::newRow("all given") << "polish" << "example" << "ai" << "friendly" << "" << int(LookupKind::Example) << true
                                   << int(LookupTone::Friendly);
        // Left empty, the kind becomes prefix, the engine means no AI and the tone becomes
        // concise. The model has no such default, as the next row shows.
        QTest::newRow("empty kind, engine and tone") << "translation" << "" << "" << "" << "" << int(LookupKind::Prefix)
                                                     << false << int(LookupTone::Concise);
        QTest::newRow("no model") << "" << "prefix" << "" << "" << "未知的模式" << 0 << false << 0;
        // Close to "translation", but a name has to match whole.
        QTest::newRow("model") << "translate" << "prefix" << "" << "" << "未知的模式“translate”" << 0 << false << 0;
        QTest::newRow("kind") << "translation" << "synonym" << "" << "" << "未知的查询类型“synonym”" << 0 << false << 0;
        // Same input as the row before, with a longer expected part: the message goes on to list
        // the accepted kinds, in the order of kLookupKinds.
        QTest::newRow("kind, the kinds there are named") << "translation" << "synonym" << "" << ""
            << "未知的查询类型“synonym”：应为 prefix、suggestion、form、antonym 或 example" << 0 << false << 0;
        QTest::newRow("case counts") << "translation" << "Antonym" << "" << "" << "未知的查询类型" << 0 << false << 0;
        QTest::newRow("engine") << "translation" << "prefix" << "gpt" << "" << "未知的引擎“gpt”" << 0 << false << 0;
        QTest::newRow("tone") << "translation" << "prefix" << "" << "rude" << "未知的语气“rude”" << 0 << false << 0;
        // What the refusal echoes is short and printable.
        QTest::newRow("echo cut, controls hidden") << "translation" << QString(60, u'x') + u'\x01' << "" << ""
                                                   << "“" + QString(40, u'x') + "”" << 0 << false << 0;
        // clang-format on
    }
    void requestFromNames()
    {
        QFETCH(QString, model);
        QFETCH(QString, kind);
        QFETCH(QString, engine);
        QFETCH(QString, tone);
        QFETCH(QString, refusal);
        const auto request = lookupRequestFromNames(model, kind, engine, tone);
        // The refusal column decides which half of the test applies. A refused request holds no
        // value, so this branch must return before anything reads one.
        if (!refusal.isEmpty()) {
            QVERIFY(!request);
            // contains() lets a row give just the part of the message it is about. The quotes make
            // an echo exact: 60 x's and a control character must come back as 40 x's between “ and
            // ”, and 39 or 41 would not match.
            QVERIFY2(request.error().contains(refusal), qPrintable(request.error()));
            return;
        }
        // The message argument may be evaluated even when the check passes, so error() is asked
        // only if the request was refused.
        QVERIFY2(request, request ? "" : qPrintable(request.error()));
        QFETCH(int, readKind);
        QFETCH(bool, ai);
        QFETCH(int, readTone);
        // The expected model is read from the same name, which saves a column. The dereference
        // relies on rows without a refusal naming a known model.
        QVERIFY(request->model == *lookupModelFromName(model));
        QCOMPARE(int(request->kind), readKind);
        QCOMPARE(request->ai, ai);
        QCOMPARE(int(request->tone), readTone);
    }

    // The query's bytes are checked where they arrive; a refusal is the reply to serve.
    void requestFromWire_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        // Spaces at both ends go, and the inner run of space, tab, space becomes one space.
        QTest::newRow("spaces collapsed") << QByteArray("  look \t up ") << 200 << "look up";
        QTest::newRow("chinese") << QByteArray("\xe4\xbd\xa0\xe5\xa5\xbd") << 200 << QString::fromUtf8("你好");
        // The byte 0xFF occurs nowhere in valid UTF-8, so the query is refused rather than
        // repaired.
        QTest::newRow("bad byte") << QByteArray("he\xffllo") << 400 << "";
        // Size has its own status, 413, so a caller can tell a query that is too long from one
        // that is malformed.
        QTest::newRow("too long") << QByteArray(5001, 'a') << 413 << "";
    }
    void requestFromWire()
    {
        QFETCH(QByteArray, query);
        QFETCH(int, status);
        QFETCH(QString, text);
        // The names are all acceptable and the empty engine has a default, so a refusal here can
        // only come from the query bytes.
        const auto request = lookupRequestFromWire(u"translation", u"prefix", u"", u"concise", query);
        if (status != 200) {
            QVERIFY(!request);
            QCOMPARE(request.error().status, status);
            QVERIFY(request.error().contentType().startsWith("text/plain"));
            // Both statuses, 400 and 413, map to the same error kind when the reply is turned into
            // a ServiceError.
            QCOMPARE(request.error().toError().kind, ServiceError::Kind::BadRequest);
            return;
        }
        QVERIFY(request);
        QCOMPARE(request->text, text);
    }

    // The bytes other services and stored answers rely on: the parts in their order, a word's
    // sense groups always with their part of speech, a candidate's only when it has one.
    void writesTheInterfaceShape_data()
    {
        QTest::addColumn<LookupAnswer>("answer");
        QTest::addColumn<QByteArray>("json");
        // A part that was not set writes no key at all. The "examples, escapes" row shows the
        // contrast: parts that are set but empty are written as empty lists.
        QTest::newRow("empty") << LookupAnswer() << QByteArray("{}");
        LookupAnswer word;
        // The second group has no part of speech, to show that a word still writes it as "". The
        // candidate "cold" is built the same way, and there the key is left out.
        word.word = AnswerWord{{QStringLiteral("hɒt")},
                               {{QStringLiteral("adj."), {QStringLiteral("热的"), QStringLiteral("辣的")}},
                                {QString(), {QStringLiteral("注")}}}};
        word.translations = QStringList{QStringLiteral("热的")};
        word.candidates = QList<AnswerCandidate>{{QStringLiteral("cold"), {{QString(), {QStringLiteral("冷的")}}}},
                                                 {QStringLiteral("cool"), {}}};
        // Key order is part of the check. It isn't alphabetical, as QJsonObject would make it, so
        // the bytes are compared directly and not as parsed JSON.
        QTest::newRow("word with candidates")
            << word
            << QByteArray(
                   R"({"word":{"phonetics":[{"phonetic":"hɒt"}],"explains":[{"part_of_speech":"adj.","definitions":["热的","辣的"]},)"
                   R"({"part_of_speech":"","definitions":["注"]}]},"translations":[{"translation":"热的"}],)"
                   R"("candidates":[{"spell":"cold","explains":[{"definitions":["冷的"]}]},{"spell":"cool","explains":[]}]})");
        LookupAnswer examples;
        examples.word = AnswerWord{};
        examples.translations = QStringList();
        // The quote and the newline have to come out escaped, and the missing translation as "".
        examples.examples = QList<WordExample>{{QStringLiteral("say \"hi\"\n"), QString()}};
        QTest::newRow("examples, escapes")
            << examples
            << QByteArray("{\"word\":{\"phonetics\":[],\"explains\":[]},\"translations\":[],"
                          "\"examples\":[{\"source\":\"say \\\"hi\\\"\\n\",\"translation\":\"\"}]}");
        LookupAnswer sentence;
        sentence.translations = QStringList{QStringLiteral("你"), QStringLiteral("好")};
        QTest::newRow("sentence") << sentence
                                  << QByteArray(R"({"translations":[{"translation":"你"},{"translation":"好"}]})");
        LookupAnswer tagged;
        tagged.candidates = QList<AnswerCandidate>{{QStringLiteral("x"), {{QStringLiteral("n."), {}}}}};
        QTest::newRow("candidate with a part of speech")
            << tagged
            << QByteArray(R"({"candidates":[{"spell":"x","explains":[{"part_of_speech":"n.","definitions":[]}]}]})");
    }
    void writesTheInterfaceShape()
    {
        QFETCH(LookupAnswer, answer);
        QFETCH(QByteArray, json);
        QCOMPARE(lookupAnswerJson(answer), json);
        // Guards against a row and the writer agreeing on bytes that are not a JSON object.
        QVERIFY(QJsonDocument::fromJson(json).isObject());
        // What is written reads back as the same answer.
        const auto read = lookupAnswerFromJson(json);
        QVERIFY(read);
        QCOMPARE(lookupAnswerJson(*read), json);
        // Qt treats a null and an empty QString as equal, so a part of speech that was left out
        // may be read back as either.
        QVERIFY(*read == answer);
        QCOMPARE(LookupReply::answered(answer).httpBody(), json);
    }

    void lonelySurrogateBecomesReplacement()
    {
        LookupAnswer a;
        // Half of a surrogate pair has no UTF-8 form. It must become U+FFFD, the bytes EF BF BD,
        // without taking the following letter with it.
        a.translations = QStringList{QString(QChar(0xD800)) + u'a'};
        // The literal is split before the a because \xBDa would be read as one longer hex escape.
        QCOMPARE(lookupAnswerJson(a),
                 QByteArray("{\"translations\":[{\"translation\":\"\xEF\xBF\xBD"
                            "a\"}]}"));
    }

    // Another service's body: only what is no JSON at all fails.
    void readsOtherServices_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("word");
        QTest::addColumn<int>("candidates"); // -1: none
        // Valid JSON that is not an object still succeeds, giving an answer with neither a word
        // nor candidates.
        QTest::newRow("array") << QByteArray("[1]") << true << false << -1;
        QTest::newRow("bare value") << QByteArray("null") << true << false << -1;
        // A number, a spell that is not text and an explains that is not a list each still make an
        // entry, so the positions match those in the body.
        QTest::newRow("candidates of the wrong things keep their places")
            << QByteArray(R"({"candidates":[1,{"spell":2},{"spell":"a","explains":"x"}]})") << true << false << 3;
        // The empty word object counts as a word, while an object in place of the candidate list
        // counts as no candidates.
        QTest::newRow("candidates not a list")
            << QByteArray(R"({"word":{},"candidates":{"spell":"a"}})") << true << true << -1;
        QTest::newRow("cut off") << QByteArray(R"({"word":{)") << false << false << -1;
        QTest::newRow("html") << QByteArray("<html>") << false << false << -1;
        QTest::newRow("empty") << QByteArray() << false << false << -1;
    }
    void readsOtherServices()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(bool, word);
        QFETCH(int, candidates);
        const auto read = lookupAnswerFromJson(body);
        QCOMPARE(read.has_value(), ok);
        if (!ok) {
            QVERIFY(read.error().contains(QStringLiteral("offset")));
            return;
        }
        QCOMPARE(read->word.has_value(), word);
        // -1 keeps a missing list apart from an empty one, whose size would be 0.
        QCOMPARE(read->candidates ? int(read->candidates->size()) : -1, candidates);
        // Picks out the one row that expects three candidates. Another row with three would have
        // to satisfy these checks too.
        if (candidates == 3) {
            QCOMPARE(read->candidates->at(0).spell, QString());
            QCOMPARE(read->candidates->at(1).spell, QString());
            QCOMPARE(read->candidates->at(2).spell, QStringLiteral("a"));
            QVERIFY(read->candidates->at(2).explains.isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestLookupTypes)
#include "tst_lookup_types.moc"
