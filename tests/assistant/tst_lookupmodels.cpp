// The typed reading of a lookup answer and the list models the views bind to: tolerant
// reading of odd shapes, role names and values, and resets only when rows change.
#include "assistant/LookupListModels.h"
#include "engine/LookupTypes.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace wl;

namespace {

QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Every role of every row, by role name, as the views read them.
QList<QVariantMap> rowsOf(const QAbstractItemModel &model)
{
    QList<QVariantMap> out;
    const QHash<int, QByteArray> roles = model.roleNames();
    for (int row = 0; row < model.rowCount(); ++row) {
        QVariantMap values;
        for (auto it = roles.begin(); it != roles.end(); ++it)
            values.insert(QString::fromUtf8(it.value()), model.data(model.index(row, 0), it.key()));
        out.append(values);
    }
    return out;
}

} // namespace

class TestLookupModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsAWholeAnswer()
    {
        const LookupAnswer r = lookupAnswerFromJson(json(R"({
            "word": {"phonetics": [{"phonetic": "həˈləʊ"}, {"phonetic": "hɛˈloʊ"}],
                     "explains": [{"part_of_speech": "int.", "definitions": ["你好", "喂"]},
                                  {"definitions": ["招呼"]}]},
            "translations": [{"translation": "你"}, {"translation": "好"}],
            "examples": [{"source": "Hello there.", "translation": "你好。"}],
            "extra": 1})"));
        QVERIFY(r.word);
        QCOMPARE(r.phonetic(), QStringLiteral("həˈləʊ"));
        QCOMPARE(r.word->explains, (QList<WordExplain>{{"int.", {"你好", "喂"}}, {"", {"招呼"}}}));
        QCOMPARE(r.translation(), QStringLiteral("你好"));
        QCOMPARE(r.examples, (QList<WordExample>{{"Hello there.", "你好。"}}));
        // Only the answer's own parts are read: what else a service sends goes no further.
        QVERIFY(!lookupAnswerJson(r).contains("extra"));
    }

    // Any field may be missing or mistyped: reading never fails and skips what is not an object.
    void readsOddShapes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("hasWord");
        QTest::addColumn<int>("explains");
        QTest::addColumn<int>("translations");
        QTest::addColumn<int>("examples");
        QTest::newRow("empty") << QByteArray("{}") << false << 0 << 0 << 0;
        QTest::newRow("word not an object") << QByteArray(R"({"word":"hi","explains":[{}]})") << false << 0 << 0 << 0;
        QTest::newRow("arrays of the wrong things") << QByteArray(
            R"({"word":{"explains":[1,"x",{}],"phonetics":"p"},"translations":[1,{}],"examples":[null,{}]})")
                                                    << true << 1 << 1 << 1;
        QTest::newRow("fields of the wrong type") << QByteArray(
            R"({"word":{"explains":{"definitions":[]}},"translations":{"translation":"x"},"examples":"e"})")
                                                  << true << 0 << 0 << 0;
    }

    void readsOddShapes()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, hasWord);
        QFETCH(int, explains);
        QFETCH(int, translations);
        QFETCH(int, examples);
        const LookupAnswer r = lookupAnswerFromJson(QJsonDocument::fromJson(body).object());
        QCOMPARE(r.word.has_value(), hasWord);
        QCOMPARE(r.word ? r.word->explains.size() : 0, explains);
        QCOMPARE(r.translations.value_or(QStringList()).size(), translations);
        QCOMPARE(r.examples.value_or(QList<WordExample>()).size(), examples);
        QCOMPARE(r.phonetic(), QString());
    }

    void candidateRoles()
    {
        CandidateListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy count(&model, &CandidateListModel::countChanged);
        const QJsonArray explains =
            json(R"({"e":[{"definitions":["a","b"]},{"definitions":["c"]}]})").value("e").toArray();
        QVERIFY(model.setRows({{false, "hel", "lo", explainsFromJson(explains)}, {true, "help", "", {}}}));
        QCOMPARE(model.count(), 2);
        QCOMPARE(count.count(), 1);
        const QList<QVariantMap> rows = rowsOf(model);
        QCOMPARE(rows[0].value("suggestion").toBool(), false);
        QCOMPARE(rows[0].value("prefix").toString(), QStringLiteral("hel"));
        QCOMPARE(rows[0].value("suffix").toString(), QStringLiteral("lo"));
        QCOMPARE(rows[0].value("word").toString(), QStringLiteral("hello"));
        QCOMPARE(rows[0].value("definitions").toStringList(), (QStringList{"a", "b", "c"}));
        QCOMPARE(rows[0].value("explains").toList().size(), 2);
        QCOMPARE(rows[1].value("suggestion").toBool(), true);
        QCOMPARE(rows[1].value("word").toString(), QStringLiteral("help"));
        QCOMPARE(rows[1].value("definitions").toStringList(), QStringList());
    }

    // Equal rows signal nothing; otherwise rows that stay signal dataChanged (the view keeps
    // their delegates), the longer list inserts and the shorter removes rows at the end; the
    // model is never reset, and `count` signals only when the number changes.
    void replacesRowByRow()
    {
        ExplanationListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy count(&model, &ExplanationListModel::countChanged);
        QSignalSpy replaced(&model, &RowListModel::replaced);
        const QList<WordExplain> rows{{"n.", {"one"}}, {"v.", {"two"}}};
        QVERIFY(model.setRows(rows));
        QVERIFY(!model.setRows(rows));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(replaced.count(), 1);
        // Second row differs, a third comes: one change (row 1), one insertion (row 2).
        QVERIFY(model.setRows({{"n.", {"one"}}, {"adj.", {"three"}}, {"adv.", {"four"}}}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.last().at(0).toModelIndex().row(), 1);
        QCOMPARE(changed.last().at(1).toModelIndex().row(), 1);
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(inserted.last().at(1).toInt(), 2);
        QCOMPARE(rowsOf(model).value(1).value("partOfSpeech").toString(), QStringLiteral("adj."));
        QCOMPARE(rowsOf(model).value(2).value("definitions").toStringList(), QStringList{"four"});
        // Shorter: the tail goes, what stays is updated.
        QVERIFY(model.setRows({{"v.", {"two"}}}));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.last().at(1).toInt(), 1);
        QCOMPARE(removed.last().at(2).toInt(), 2);
        QCOMPARE(model.count(), 1);
        QCOMPARE(rowsOf(model).value(0).value("partOfSpeech").toString(), QStringLiteral("v."));
        QCOMPARE(rowsOf(model).value(0).value("definitions").toStringList(), QStringList{"two"});
        QVERIFY(model.setRows({}));
        QCOMPARE(model.count(), 0);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(count.count(), 4); // 2, 3, 1, 0
        QCOMPARE(replaced.count(), 4);
    }

    void exampleRoles()
    {
        ExampleListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows({{"I learn.", "我学习。"}});
        QCOMPARE(rowsOf(model), (QList<QVariantMap>{{{"source", "I learn."}, {"translation", "我学习。"}}}));
        QVERIFY(!model.data(model.index(1, 0), ExampleListModel::SourceRole).isValid());
    }
};

QTEST_GUILESS_MAIN(TestLookupModels)
#include "tst_lookupmodels.moc"
