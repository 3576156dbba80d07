// Pick-window placement arithmetic and the device-pixel → logical-point mapping.
#include "panels/PickPlacement.h"
#include "platform/ScreenMap.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace wl;

Q_DECLARE_METATYPE(wl::ScreenMap::Screen)

class TestPickPlacement : public QObject
{
    Q_OBJECT

private slots:
    // Bottom-left-origin pointer → window top-left: truncate, clamp to 32 bits, NaN → 0,
    // flip with the main display height, add 5 on each axis.
    void bottomLeftPointer_data()
    {
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        constexpr double inf = std::numeric_limits<double>::infinity();
        constexpr int maxI = std::numeric_limits<int>::max();
        constexpr int minI = std::numeric_limits<int>::min();
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("height");
        QTest::addColumn<QPoint>("flipped");
        QTest::addColumn<QPoint>("window");
        QTest::newRow("fractions truncate") << 100.7 << 200.2 << 900 << QPoint(100, 700) << QPoint(105, 705);
        QTest::newRow("negative truncates toward zero") << -10.9 << -0.5 << 900 << QPoint(-10, 900) << QPoint(-5, 905);
        QTest::newRow("display above the main one") << 50.0 << 1500.0 << 900 << QPoint(50, -600) << QPoint(55, -595);
        QTest::newRow("not a number") << nan << nan << 900 << QPoint(0, 900) << QPoint(5, 905);
        QTest::newRow("huge x saturates") << 1e12 << 0.0 << 900 << QPoint(maxI, 900) << QPoint(maxI, 905);
        QTest::newRow("infinite y saturates") << 0.0 << -inf << 900 << QPoint(0, maxI) << QPoint(5, maxI);
        QTest::newRow("lowest y") << 0.0 << inf << 0 << QPoint(0, minI + 1) << QPoint(5, minI + 6);
    }
    void bottomLeftPointer()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(int, height);
        QFETCH(QPoint, flipped);
        QFETCH(QPoint, window);
        const QPoint p = pick_placement::bottomLeftToTopLeft(x, y, height);
        QCOMPARE(p, flipped);
        QCOMPARE(pick_placement::windowTopLeft(p), window);
    }

    void deviceToLogical_data()
    {
        QTest::addColumn<QList<ScreenMap::Screen>>("screens");
        QTest::addColumn<QPoint>("device");
        QTest::addColumn<QPoint>("logical");
        const QList<ScreenMap::Screen> one{{QRect(0, 0, 1600, 1000), 1.0}};
        const QList<ScreenMap::Screen> hidpi{{QRect(0, 0, 800, 500), 2.0}};
        const QList<ScreenMap::Screen> two{{QRect(0, 0, 1600, 1000), 1.0}, {QRect(1600, 0, 800, 500), 2.0}};
        const QList<ScreenMap::Screen> fractional{{QRect(0, 0, 1280, 800), 1.5}};
        QTest::newRow("no scaling") << one << QPoint(100, 200) << QPoint(100, 200);
        QTest::newRow("twice the pixels") << hidpi << QPoint(211, 101) << QPoint(105, 50);
        QTest::newRow("second screen keeps its origin") << two << QPoint(1700, 100) << QPoint(1650, 50);
        QTest::newRow("first screen of two") << two << QPoint(1599, 999) << QPoint(1599, 999);
        QTest::newRow("fractional ratio truncates") << fractional << QPoint(301, 151) << QPoint(200, 100);
        QTest::newRow("on no screen: primary's scale") << hidpi << QPoint(-100, 4000) << QPoint(-50, 2000);
        QTest::newRow("no screens at all") << QList<ScreenMap::Screen>{} << QPoint(7, 9) << QPoint(7, 9);
    }
    void deviceToLogical()
    {
        QFETCH(QList<ScreenMap::Screen>, screens);
        QFETCH(QPoint, device);
        QFETCH(QPoint, logical);
        QCOMPARE(ScreenMap{screens}.toLogical(device), logical);
    }
};

QTEST_MAIN(TestPickPlacement)
#include "tst_pickplacement.moc"
