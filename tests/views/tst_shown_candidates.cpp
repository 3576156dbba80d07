// The launcher's shown candidate list: the echo rule, and the empty rows kept for the views'
// delegates when the list gets shorter.
#include "assistant/LookupListModels.h"
#include "views/launcher/ShownCandidates.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace wl;

namespace {

QList<CandidateEntry> entries(const QStringList &words)
{
    QList<CandidateEntry> out;
    for (const QString &w : words)
        out << CandidateEntry{false, w.left(2), w.mid(2), {}};
    return out;
}

// Each row as "word" (present) or "-" (a kept empty row).
QStringList rowsOf(const ShownCandidates &m)
{
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i) {
        const QModelIndex at = m.index(i);
        out << (m.data(at, ShownCandidates::PresentRole).toBool() ? m.data(at, CandidateListModel::WordRole).toString()
                                                                  : QStringLiteral("-"));
    }
    return out;
}

} // namespace

class TestShownCandidates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A list of exactly one entry that repeats the typed text (trimmed, any case) shows empty.
    void echoHidden_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("count");
        QTest::newRow("the typed word alone") << QStringList{"hello"} << "hello" << 0;
        QTest::newRow("other case, spaces") << QStringList{"hello"} << " Hello " << 0;
        QTest::newRow("the candidate with a trailing space") << QStringList{"ECHO "} << "echo" << 0;
        QTest::newRow("the candidate with spaces around") << QStringList{" echo\t"} << "Echo" << 0;
        QTest::newRow("another word alone") << QStringList{"help"} << "hello" << 1;
        QTest::newRow("the typed word among others") << QStringList{"hello", "help"} << "hello" << 2;
    }
    void echoHidden()
    {
        QFETCH(QStringList, words);
        QFETCH(QString, input);
        QFETCH(int, count);
        for (bool keep : {false, true}) {
            CandidateListModel source;
            source.setRows(entries(words));
            ShownCandidates shown;
            shown.setKeepDelegates(keep);
            shown.setInput(input);
            shown.setSource(&source);
            QCOMPARE(shown.count(), count);
            QCOMPARE(shown.wordAt(0), count > 0 ? words.first() : QString());
        }
    }

    // Kept rows: a shorter list leaves empty rows behind instead of removing rows, a longer one
    // fills them before adding rows, and `count`, wordAt and the first row's parts speak of the
    // real list only. Without it rows come and go.
    void keptRows()
    {
        CandidateListModel source;
        ShownCandidates shown;
        shown.setKeepDelegates(true);
        shown.setSource(&source);
        QSignalSpy removed(&shown, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&shown, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&shown, &QAbstractItemModel::dataChanged);

        source.setRows(entries({"hello", "help", "helm"}));
        QCOMPARE(rowsOf(shown), (QStringList{"hello", "help", "helm"}));
        QCOMPARE(inserted.count(), 1);

        source.setRows(entries({"hello"}));
        QCOMPARE(rowsOf(shown), (QStringList{"hello", "-", "-"}));
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.wordAt(1), QString());

        source.setRows({});
        QCOMPARE(rowsOf(shown), (QStringList{"-", "-", "-"}));
        QCOMPARE(shown.count(), 0);
        QCOMPARE(shown.firstPrefix(), QString());
        QCOMPARE(shown.wordAt(0), QString());

        changed.clear();
        source.setRows(entries({"world", "word"}));
        QCOMPARE(rowsOf(shown), (QStringList{"world", "word", "-"}));
        QCOMPARE(shown.firstPrefix(), QStringLiteral("wo"));
        QVERIFY(!changed.isEmpty()); // filled in place
        QCOMPARE(removed.count(), 0);
        QCOMPARE(inserted.count(), 1);

        source.setRows(entries({"a1", "a2", "a3", "a4"}));
        QCOMPARE(rowsOf(shown), (QStringList{"a1", "a2", "a3", "a4"}));
        QCOMPARE(inserted.count(), 2); // only the fourth row is new

        // Turned off: the empty rows go.
        source.setRows(entries({"b1"}));
        shown.setKeepDelegates(false);
        QCOMPARE(rowsOf(shown), (QStringList{"b1"}));
        QCOMPARE(removed.count(), 1);
    }

    // An expanded entry's definitions by group: groups without definitions left out, and
    // nothing for a row that is not (or no longer) the word the entry shows.
    void definitionGroups()
    {
        CandidateListModel source;
        const QJsonArray explains{QJsonObject{{"definitions", QJsonArray{"帮助", "帮忙"}}},
                                  QJsonObject{{"definitions", QJsonArray{}}}, QJsonObject{{"partOfSpeech", "n."}},
                                  QJsonObject{{"definitions", QJsonArray{"援助"}}}};
        source.setRows(
            {CandidateEntry{false, "hel", "p", explainsFromJson(explains)}, CandidateEntry{false, "hel", "lo", {}}});
        ShownCandidates shown;
        shown.setKeepDelegates(true);
        shown.setSource(&source);
        QCOMPARE(shown.definitionGroupsAt(0, "help"), (QVariantList{QStringList{"帮助", "帮忙"}, QStringList{"援助"}}));
        QCOMPARE(shown.definitionGroupsAt(1, "hello"), QVariantList());
        QCOMPARE(shown.definitionGroupsAt(0, "hello"), QVariantList()); // another word's row
        QCOMPARE(shown.definitionGroupsAt(2, ""), QVariantList());
        source.setRows({});
        QCOMPARE(shown.definitionGroupsAt(0, "help"), QVariantList()); // a kept empty row
    }

    // A row that changes only its presence is signalled, so that a delegate bound to `present`
    // shows: a service's entry with no fields reads as an empty entry, like a kept row.
    void presenceSignalled()
    {
        CandidateListModel source;
        ShownCandidates shown;
        shown.setKeepDelegates(true);
        shown.setInput(QStringLiteral("he")); // (an empty entry would echo an empty input)
        shown.setSource(&source);
        source.setRows(entries({"hello", "help"}));
        source.setRows({});
        QSignalSpy changed(&shown, &QAbstractItemModel::dataChanged);
        source.setRows({CandidateEntry{}});
        QCOMPARE(rowsOf(shown), (QStringList{"", "-"}));
        bool presentSignalled = false;
        for (const QList<QVariant> &args : changed) {
            const int first = args.at(0).toModelIndex().row(), last = args.at(1).toModelIndex().row();
            const QList<int> roles = args.at(2).value<QList<int>>();
            if (first <= 0 && last >= 0 && (roles.isEmpty() || roles.contains(ShownCandidates::PresentRole)))
                presentSignalled = true;
        }
        QVERIFY(presentSignalled);
    }
};

QTEST_GUILESS_MAIN(TestShownCandidates)
#include "tst_shown_candidates.moc"
