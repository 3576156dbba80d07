// The paragraphs of a translation as a list model: rows that stay are updated in place, and
// rows past a shorter list stay behind as hidden rows that the next longer list fills again.
#include "views/launcher/TextRowModel.h"

#include <QSignalSpy>
#include <QTest>

using namespace wl;

namespace {

// Each row as its text (present) or "-" (a kept empty row).
QStringList rowsOf(const TextRowModel &m)
{
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i) {
        const QModelIndex at = m.index(i);
        out << (m.data(at, TextRowModel::PresentRole).toBool() ? m.data(at, TextRowModel::TextRole).toString()
                                                               : QStringLiteral("-"));
    }
    return out;
}

} // namespace

class TestTextRowModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // From one list to the next: the rows after, and how many rows were inserted, removed and
    // changed in place (a view makes a delegate only for an inserted row).
    void replaced_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("changed");
        QTest::newRow("one paragraph for another")
            << QStringList{"喂"} << QStringList{"你好"} << QStringList{"你好"} << 0 << 1;
        QTest::newRow("the same paragraphs")
            << QStringList{"a", "b"} << QStringList{"a", "b"} << QStringList{"a", "b"} << 0 << 0;
        QTest::newRow("shorter: rows kept hidden")
            << QStringList{"a", "b", "c"} << QStringList{"x"} << QStringList{"x", "-", "-"} << 0 << 1;
        QTest::newRow("none: every row kept hidden")
            << QStringList{"a", "b"} << QStringList{} << QStringList{"-", "-"} << 0 << 1;
        QTest::newRow("longer: kept rows first")
            << QStringList{"a"} << QStringList{"a", "b", "c"} << QStringList{"a", "b", "c"} << 1 << 0;
        QTest::newRow("an empty paragraph is shown")
            << QStringList{"a", "b"} << QStringList{""} << QStringList{"", "-"} << 0 << 1;
    }
    void replaced()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QStringList, rows);
        QFETCH(int, inserted);
        QFETCH(int, changed);
        TextRowModel model;
        model.setTexts(before);
        QSignalSpy insertedSpy(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removedSpy(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changedSpy(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy resetSpy(&model, &QAbstractItemModel::modelReset);
        model.setTexts(after);
        QCOMPARE(rowsOf(model), rows);
        QCOMPARE(model.count(), after.size());
        QCOMPARE(model.texts(), after);
        QCOMPARE(removedSpy.count(), 0);
        QCOMPARE(resetSpy.count(), 0);
        QCOMPARE(changedSpy.count(), changed);
        int insertedRows = 0;
        for (const QList<QVariant> &args : insertedSpy)
            insertedRows += args.at(2).toInt() - args.at(1).toInt() + 1;
        QCOMPARE(insertedRows, after.size() > before.size() ? int(after.size() - before.size()) : 0);
        QCOMPARE(insertedSpy.count(), inserted);
    }

    // A hidden row that is filled again is one change of the row in place.
    void keptRowsRefilled()
    {
        TextRowModel model;
        model.setTexts({"a", "b"});
        model.setTexts({});
        QSignalSpy insertedSpy(&model, &QAbstractItemModel::rowsInserted);
        model.setTexts({"c", "d"});
        QCOMPARE(rowsOf(model), (QStringList{"c", "d"}));
        QCOMPARE(insertedSpy.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTextRowModel)
#include "tst_textrowmodel.moc"
