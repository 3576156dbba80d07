// Where the launcher goes when its new height does not fit below its top: at most the
// screen's available height, moved up as far as needed, never above the available area.
#include "views/common/ViewTools.h"

#include <QTest>

using namespace wl;

class TestScreenFit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fitOnScreen_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("fitted");
        const QRect screen(0, 0, 1280, 800);
        QTest::newRow("fits: unchanged") << QRect(365, 100, 550, 300) << screen << QRect(365, 100, 550, 300);
        QTest::newRow("fits exactly at the bottom") << QRect(365, 500, 550, 300) << screen << QRect(365, 500, 550, 300);
        QTest::newRow("dragged low: moved up") << QRect(365, 700, 550, 169) << screen << QRect(365, 631, 550, 169);
        QTest::newRow("taller than the screen: capped, at the top")
            << QRect(365, 200, 550, 1571) << screen << QRect(365, 0, 550, 800);
        // A panel at the top of the screen: the available area starts below it.
        QTest::newRow("never above the available top")
            << QRect(10, 300, 550, 790) << QRect(0, 32, 1280, 768) << QRect(10, 32, 550, 768);
        // The second of two monitors, side by side with different heights.
        QTest::newRow("second monitor") << QRect(1400, 900, 550, 400) << QRect(1280, 0, 1920, 1080)
                                        << QRect(1400, 680, 550, 400);
        QTest::newRow("partly off the left edge: left as it is")
            << QRect(-100, 100, 550, 300) << screen << QRect(-100, 100, 550, 300);
        QTest::newRow("no screen known") << QRect(365, 700, 550, 300) << QRect() << QRect(365, 700, 550, 300);
    }
    void fitOnScreen()
    {
        QFETCH(QRect, window);
        QFETCH(QRect, available);
        QFETCH(QRect, fitted);
        QCOMPARE(ViewTools::fitOnScreen(window, available), fitted);
    }
};

QTEST_GUILESS_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
