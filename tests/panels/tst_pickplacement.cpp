// Pick-window placement arithmetic and the device-pixel → logical-point mapping.
#include "panels/PickPlacement.h"
#include "platform/ScreenMap.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace wl;

// Lets a QList of this type be a column of a test table. The macro belongs at global scope, hence
// the qualified name.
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
        // x 100.7 becomes 100 and y 200.2 becomes 200. The flip gives 900 - 200 = 700, and adding
        // 5 on each axis gives (105, 705).
        QTest::newRow("fractions truncate") << 100.7 << 200.2 << 900 << QPoint(100, 700) << QPoint(105, 705);
        // Rounding down instead would give x = -11 and a flipped y of 901.
        QTest::newRow("negative truncates toward zero") << -10.9 << -0.5 << 900 << QPoint(-10, 900) << QPoint(-5, 905);
        QTest::newRow("display above the main one") << 50.0 << 1500.0 << 900 << QPoint(50, -600) << QPoint(55, -595);
        QTest::newRow("not a number") << nan << nan << 900 << QPoint(0, 900) << QPoint(5, 905);
        // Adding 5 must saturate as well, otherwise the largest int would overflow.
        QTest::newRow("huge x saturates") << 1e12 << 0.0 << 900 << QPoint(maxI, 900) << QPoint(maxI, 905);
        // y clamps to the lowest int, and 900 minus that exceeds the int range, so the flip has to
        // saturate too.
        QTest::newRow("infinite y saturates") << 0.0 << -inf << 900 << QPoint(0, maxI) << QPoint(5, maxI);
        // y clamps to the largest int, and 0 minus that is the lowest int plus 1, so nothing
        // saturates after the clamp.
        QTest::newRow("lowest y") << 0.0 << inf << 0 << QPoint(0, minI + 1) << QPoint(5, minI + 6);
    }
    void bottomLeftPointer()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(int, height);
        QFETCH(QPoint, flipped);
        QFETCH(QPoint, window);
        // The flip and the offset are compared separately, so a failure shows which of the two
        // steps is wrong.
        const QPoint p = pick_placement::bottomLeftToTopLeft(x, y, height);
        QCOMPARE(p, flipped);
        QCOMPARE(pick_placement::windowTopLeft(p), window);
    }

    // The window stays whole on the pointer's monitor: beside the pointer where it fits, on
    // the pointer's other side where it does not, flush with the edge where neither side has
    // room. Monitors need not start at the origin.
    void fitNearPointer_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("topLeft");
        const QRect screen(0, 0, 1280, 800);
        const QRect right(1280, 0, 1024, 768); // a second monitor right of the first
        const QRect above(-200, -900, 1600, 900);
        const QSize pop(230, 165);
        QTest::newRow("room: 5 right of and below") << QPoint(420, 300) << pop << screen << QPoint(425, 305);
        // To the right, 1277 + 5 + 230 passes 1280, so x becomes 1277 - 5 - 230 = 1042. Below, 797
        // + 5 + 165 passes 800, so y becomes 797 - 5 - 165 = 627.
        QTest::newRow("bottom-right corner: flips both ways")
            << QPoint(1277, 797) << pop << screen << QPoint(1042, 627);
        QTest::newRow("right edge: flips left") << QPoint(1200, 300) << pop << screen << QPoint(965, 305);
        QTest::newRow("bottom edge: flips up") << QPoint(300, 700) << pop << screen << QPoint(305, 530);
        // 630 + 5 + 165 is exactly 800, which still counts as fitting. One point lower, in the
        // next row, the window flips to 631 - 170 = 461.
        QTest::newRow("exactly fits below") << QPoint(0, 630) << pop << screen << QPoint(5, 635);
        QTest::newRow("one point too tall below") << QPoint(0, 631) << pop << screen << QPoint(5, 461);
        // 700 points fit neither below nor above y = 400, so the window sits flush with the bottom
        // edge at 800 - 700 = 100.
        QTest::newRow("tall: no room above or below")
            << QPoint(300, 400) << QSize(230, 700) << screen << QPoint(305, 100);
        QTest::newRow("as tall as the monitor") << QPoint(300, 400) << QSize(230, 800) << screen << QPoint(305, 0);
        // When the window cannot fit at all, its top edge stays on the monitor and the bottom runs
        // off.
        QTest::newRow("taller than the monitor") << QPoint(300, 400) << QSize(230, 1573) << screen << QPoint(305, 0);
        QTest::newRow("second monitor, right edge") << QPoint(2300, 760) << pop << right << QPoint(2065, 590);
        QTest::newRow("second monitor, left part") << QPoint(1281, 10) << pop << right << QPoint(1286, 15);
        // The area spans x from -200 to 1400 and y from -900 to 0, so the edges must come from the
        // area's origin plus its size, not from the size alone.
        QTest::newRow("monitor above the first") << QPoint(1390, -10) << pop << above << QPoint(1155, -180);
        QTest::newRow("panel at the top: area below it")
            << QPoint(600, 24) << pop << QRect(0, 24, 1280, 776) << QPoint(605, 29);
        // An empty area means no limits: just 5 is added on each axis.
        QTest::newRow("no monitor known") << QPoint(1277, 797) << pop << QRect() << QPoint(1282, 802);
    }
    void fitNearPointer()
    {
        QFETCH(QPoint, pointer);
        QFETCH(QSize, size);
        QFETCH(QRect, area);
        QFETCH(QPoint, topLeft);
        const QPoint at = pick_placement::fitNearPointer(pointer, size, area);
        QCOMPARE(at, topLeft);
        // Containment is asked only where it is possible, which leaves out the empty area and the
        // window taller than its monitor.
        if (!area.isEmpty() && size.height() <= area.height())
            QVERIFY(area.contains(QRect(at, size)));
    }

    // A window the user moved keeps its place where it is on the monitor, else it is moved
    // back onto it by the least distance.
    void keepOnArea_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("topLeft");
        const QRect screen(0, 0, 1280, 800);
        QTest::newRow("inside stays") << QRect(100, 100, 230, 300) << screen << QPoint(100, 100);
        // The lowest top edge that fits is 800 - 300 = 500. x already fits and must not change.
        QTest::newRow("grown past the bottom") << QRect(100, 600, 230, 300) << screen << QPoint(100, 500);
        QTest::newRow("past the right and the top") << QRect(1200, -40, 230, 300) << screen << QPoint(1050, 0);
        // Too tall to fit, so the top edge wins and y becomes 0, while x stays at 100.
        QTest::newRow("larger than the area") << QRect(100, 100, 230, 900) << screen << QPoint(100, 0);
        QTest::newRow("no area") << QRect(1200, 900, 230, 300) << QRect() << QPoint(1200, 900);
    }
    void keepOnArea()
    {
        QFETCH(QRect, rect);
        QFETCH(QRect, area);
        QFETCH(QPoint, topLeft);
        QCOMPARE(pick_placement::keepOnArea(rect, area), topLeft);
    }

    // Neither the pointer nor the window being read is known: the pick window opens at the
    // launcher's last place, kept whole on the screen that holds most of the launcher.
    void anchorAtLauncher_data()
    {
        QTest::addColumn<QRect>("launcher");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QPoint>("anchor");
        QTest::addColumn<QPoint>("pickTopLeft"); // a 400×150 pick window placed from the anchor
        const QRect left(0, 0, 1280, 800);
        const QRect right(1280, 0, 1024, 768);
        const QList<QRect> two{left, right};
        QTest::newRow("inside the left screen")
            << QRect(100, 80, 620, 550) << two << QPoint(100, 80) << QPoint(105, 85);
        QTest::newRow("inside the right screen")
            << QRect(1400, 100, 620, 550) << two << QPoint(1400, 100) << QPoint(1405, 105);
        // The launcher covers 80 points of the left screen and 540 of the right, so the right one
        // is chosen and x is raised to its left edge, 1280.
        QTest::newRow("across both, mostly right")
            << QRect(1200, 100, 620, 550) << two << QPoint(1280, 100) << QPoint(1285, 105);
        // Now 380 points lie on the left and 240 on the right. The anchor may go no further than
        // 1280 - 400 - 5 = 875.
        QTest::newRow("across both, mostly left")
            << QRect(900, 100, 620, 550) << two << QPoint(875, 100) << QPoint(880, 105);
        // With no overlap at all, the right screen is used and x becomes 2304 - 400 - 5 = 1899.
        // Without room for the 5-point step, an anchor at 1904 would make the later placement flip
        // to 1499.
        QTest::newRow("on a screen now gone, right of all")
            << QRect(3000, 200, 620, 550) << two << QPoint(1899, 200) << QPoint(1904, 205);
        QTest::newRow("left of and above all") << QRect(-700, -600, 620, 550) << two << QPoint(0, 0) << QPoint(5, 5);
        QTest::newRow("over the bottom edge")
            << QRect(200, 780, 620, 550) << two << QPoint(200, 645) << QPoint(205, 650);
        QTest::newRow("no screen") << QRect(10, 20, 620, 550) << QList<QRect>() << QPoint(10, 20) << QPoint(15, 25);
    }
    void anchorAtLauncher()
    {
        QFETCH(QRect, launcher);
        QFETCH(QList<QRect>, screens);
        QFETCH(QPoint, anchor);
        QFETCH(QPoint, pickTopLeft);
        const QPoint got = pick_placement::anchorAtLauncher(launcher, QSize(400, 150), screens);
        QCOMPARE(got, anchor);
        // Finds the screen that holds the anchor. The two screens touch but do not overlap, so at
        // most one matches; with no screens the area stays empty.
        QRect area;
        for (const QRect &s : screens)
            if (s.contains(got))
                area = s;
        QVERIFY(screens.isEmpty() || !area.isEmpty());
        // The anchor takes the pointer's place here, which shows that the two functions together
        // put the window 5 points from it without a flip.
        const QPoint placed = pick_placement::fitNearPointer(got, QSize(400, 150), area);
        QCOMPARE(placed, pickTopLeft);
        if (!area.isEmpty())
            QVERIFY(area.contains(QRect(placed, QSize(400, 150))));
    }

    // Each screen is a rectangle and a pixel ratio. The distance from the screen's origin is
    // divided by the ratio, while the origin itself is not scaled.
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
        // 1600 + (1700 - 1600) / 2 = 1650. Dividing the whole coordinate would give 850, a point
        // on the first screen.
        QTest::newRow("second screen keeps its origin") << two << QPoint(1700, 100) << QPoint(1650, 50);
        QTest::newRow("first screen of two") << two << QPoint(1599, 999) << QPoint(1599, 999);
        // 301 / 1.5 is about 200.67 and 151 / 1.5 about 100.67; both fractions are dropped.
        QTest::newRow("fractional ratio truncates") << fractional << QPoint(301, 151) << QPoint(200, 100);
        // A point outside every screen is still scaled, here by 2, and is not clamped onto a
        // screen.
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
