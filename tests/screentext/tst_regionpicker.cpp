// The region picker's rules (drag, click on a window, keyboard, cancel) and the cut-out of a
// picked region from the desktop's still, across screens and pixel ratios.
#include "platform/ScreenGrabBackend.h"
#include "screentext/RegionPicker.h"
#include "screentext/ScreenTextReader.h"

#include <QPainter>
#include <QTest>

using namespace wl;

namespace {

using Key = RegionPicker::Key;

// QRect counts both corners in, so the last point of this desktop is 1599,999. The rows below that
// meet the edge depend on it.
const QRect desktop(0, 0, 1600, 1000);
// Topmost first: a dialog over an editor.
const QList<QRect> windows = {QRect(300, 200, 400, 300), QRect(100, 100, 1000, 700)};

// One step of a script: "press x,y", "move x,y", "release x,y", "right", "key NAME [shift] [fast]".
void play(RegionPicker &picker, const QStringList &script)
{
    // Steps go to the picker in order and straight into its methods, without a window or real
    // input events. A first word that matches no branch is skipped silently, so a misspelt step
    // shows up only as a wrong outcome.
    for (const QString &line : script) {
        const QStringList w = line.split(u' ');
        // Evaluated only by the steps that carry coordinates: "right" has no second word, and
        // reading one up front would index past the end of the list.
        const auto point = [&] {
            const QStringList xy = w.at(1).split(u',');
            return QPoint(xy.at(0).toInt(), xy.at(1).toInt());
        };
        if (w[0] == QLatin1String("press"))
            picker.leftPressed(point());
        else if (w[0] == QLatin1String("move"))
            picker.pointerMoved(point());
        else if (w[0] == QLatin1String("release"))
            picker.leftReleased(point());
        else if (w[0] == QLatin1String("right"))
            picker.rightPressed();
        else if (w[0] == QLatin1String("key")) {
            // A name missing from this table yields a value-initialized Key instead of an error.
            static const QHash<QString, Key> keys = {{"left", Key::Left}, {"right", Key::Right}, {"up", Key::Up},
                                                     {"down", Key::Down}, {"enter", Key::Enter}, {"esc", Key::Escape}};
            // The flags are looked up anywhere in the step, so their order is free: "key down
            // shift fast" sets both.
            picker.keyPressed(keys.value(w.at(1)), w.contains(QLatin1String("shift")),
                              w.contains(QLatin1String("fast")));
        }
    }
}

} // namespace

// QTest keeps table cells in a QVariant, which needs the enum known as a metatype. The macro has
// to stand outside any namespace and before the first use in addColumn.
Q_DECLARE_METATYPE(RegionPicker::Outcome)

class TestRegionPicker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the pointer's starting position, a script for play(), and the expected end.
    // Rows that do not end in Taken carry an empty region, which outcomes() does not compare.
    void outcomes_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<RegionPicker::Outcome>("outcome");
        QTest::addColumn<QRect>("region");
        using O = RegionPicker::Outcome;
        // Both corners belong to the region: from 10,10 to 110,60 it is 101 by 51 points.
        QTest::newRow("drag down-right") << QPoint(10, 10) << QStringList{"press 10,10", "move 50,30", "release 110,60"}
                                         << O::Taken << QRect(QPoint(10, 10), QPoint(110, 60));
        QTest::newRow("drag up-left is the same rectangle")
            << QPoint(110, 60) << QStringList{"press 110,60", "move 50,30", "release 10,10"} << O::Taken
            << QRect(QPoint(10, 10), QPoint(110, 60));
        QTest::newRow("drag past the desktop's edge is cut to it")
            << QPoint(1500, 900) << QStringList{"press 1500,900", "release 1700,1200"} << O::Taken
            << QRect(QPoint(1500, 900), QPoint(1599, 999));
        // The point 350,250 lies in both windows, so the order of the list decides.
        QTest::newRow("click takes the topmost window")
            << QPoint(0, 0) << QStringList{"press 350,250", "release 351,251"} << O::Taken << windows[0];
        QTest::newRow("click beside the dialog takes the editor")
            << QPoint(0, 0) << QStringList{"press 150,150", "release 150,150"} << O::Taken << windows[1];
        // 1300,900 is right of and below the editor, which ends at 1099,799.
        QTest::newRow("click on the bare desktop keeps picking")
            << QPoint(0, 0) << QStringList{"press 1300,900", "release 1300,900"} << O::Picking << QRect();
        // Neither position is more than 3 points from the press on either axis, so no drag may
        // start and the window is taken whole.
        QTest::newRow("a 3-point wobble is still a click")
            << QPoint(0, 0) << QStringList{"press 350,250", "move 353,252", "release 352,253"} << O::Taken
            << windows[0];
        QTest::newRow("right click cancels")
            << QPoint(0, 0) << QStringList{"press 10,10", "move 90,90", "right"} << O::Cancelled << QRect();
        // The release that follows Esc must not turn the cancelled drag into a taken region.
        QTest::newRow("Esc during the drag cancels")
            << QPoint(0, 0) << QStringList{"press 10,10", "move 90,90", "key esc", "release 90,90"} << O::Cancelled
            << QRect();
        QTest::newRow("a release after the end changes nothing")
            << QPoint(0, 0) << QStringList{"press 10,10", "release 60,60", "press 200,200", "release 400,400"}
            << O::Taken << QRect(QPoint(10, 10), QPoint(60, 60));
        QTest::newRow("keyboard: first arrow outlines the window, Enter takes it")
            << QPoint(350, 250) << QStringList{"key right", "key enter"} << O::Taken << windows[0];
        // The first arrow only outlines the window, so three rights and one down move it by 2,1.
        QTest::newRow("keyboard: arrows move")
            << QPoint(350, 250) << QStringList{"key right", "key right", "key right", "key down", "key enter"}
            << O::Taken << windows[0].translated(2, 1);
        QTest::newRow("keyboard: fast arrows move by 10")
            << QPoint(350, 250) << QStringList{"key left", "key left fast", "key up fast", "key enter"} << O::Taken
            << windows[0].translated(-10, -10);
        // After the outlining arrow the size goes 400x300, 401x300, 401x310, 400x310. The top left
        // corner stays put.
        QTest::newRow("keyboard: shift+arrows resize")
            << QPoint(350, 250)
            << QStringList{"key up", "key right shift", "key down shift fast", "key left shift", "key enter"}
            << O::Taken << QRect(windows[0].topLeft(), windows[0].size() + QSize(0, 10));
        // The starting rectangle is 240x80, centred on the pointer, hence the offsets 120 and 40.
        QTest::newRow("keyboard: over the bare desktop a rectangle around the pointer")
            << QPoint(1300, 900) << QStringList{"key down", "key enter"} << O::Taken
            << QRect(QPoint(1300 - 120, 900 - 40), RegionPicker::keyboardStart);
        // Centred on 1590,990 the rectangle would begin at 1470,950 and stick out of the desktop.
        // It ends at 1360,920 instead, pushed back with its size unchanged.
        QTest::newRow("keyboard: moving stops at the desktop's edge")
            << QPoint(1590, 990) << QStringList{"key right", "key right fast", "key down fast", "key enter"} << O::Taken
            << QRect(QPoint(1600 - 240, 1000 - 80), RegionPicker::keyboardStart);
        // Thirty fast steps ask for 300 points off a width of 240. The width stops at 1 instead of
        // reaching zero or going negative, while the left edge and the height stay.
        QTest::newRow("keyboard: shrinking stops at one point")
            << QPoint(1300, 900)
            << (QStringList{"key down"} + QStringList(30, QStringLiteral("key left shift fast"))
                + QStringList{"key enter"})
            << O::Taken << QRect(QPoint(1180, 860), QSize(1, 80));
        QTest::newRow("Enter with nothing outlined keeps picking")
            << QPoint(1300, 900) << QStringList{"key enter"} << O::Picking << QRect();
        QTest::newRow("Esc at once cancels") << QPoint(0, 0) << QStringList{"key esc"} << O::Cancelled << QRect();
    }
    void outcomes()
    {
        QFETCH(QPoint, pointer);
        QFETCH(QStringList, script);
        QFETCH(RegionPicker::Outcome, outcome);
        QFETCH(QRect, region);
        RegionPicker picker(desktop, windows, pointer);
        play(picker, script);
        QCOMPARE(picker.outcome(), outcome);
        // The region has a meaning here only once something was taken.
        if (outcome == RegionPicker::Outcome::Taken)
            QCOMPARE(picker.region(), region);
    }

    // What is outlined while picking: the window under the pointer until a drag starts.
    void highlightFollowsThePointer()
    {
        RegionPicker picker(desktop, windows, QPoint(1300, 900));
        QVERIFY(picker.highlight().isEmpty());
        picker.pointerMoved(QPoint(350, 250));
        QCOMPARE(picker.highlight(), windows[0]);
        QVERIFY(!picker.ownRectangle());
        picker.leftPressed(QPoint(350, 250));
        // The press alone changes nothing, since it may still become a click on the window.
        QCOMPARE(picker.highlight(), windows[0]);
        // 30 right and 50 down is well past a click's wobble, so the outline switches from the
        // window to the rectangle drawn from the press point.
        picker.pointerMoved(QPoint(380, 300));
        QVERIFY(picker.dragging());
        QVERIFY(picker.ownRectangle());
        QCOMPARE(picker.highlight(), QRect(QPoint(350, 250), QPoint(380, 300)));
    }

    // The cut-out: the still's pixels under the region, at the largest pixel ratio of the
    // screens it covers.
    void cropAcrossScreens()
    {
        // Two screens side by side: the left one red at ratio 1, the right one blue at ratio 2.
        ScreenGrab grab;
        QImage left(800, 600, QImage::Format_RGB32);
        left.fill(Qt::red);
        // Twice the pixels for the same 800x600 points, as the ratio of 2 set below says.
        QImage right(1600, 1200, QImage::Format_RGB32);
        right.fill(Qt::blue);
        right.setDevicePixelRatio(2.0);
        grab.screens = {{QRect(0, 0, 800, 600), left}, {QRect(800, 0, 800, 600), right}};

        const QImage one = ScreenTextReader::crop(grab, QRect(100, 100, 50, 20));
        QCOMPARE(one.size(), QSize(50, 20));
        QCOMPARE(one.pixelColor(25, 10), QColor(Qt::red));

        // The region covers 20 points of each screen. At the larger ratio it becomes 80x20 pixels,
        // with the seam at pixel 40, and the red half is scaled up to match.
        const QImage both = ScreenTextReader::crop(grab, QRect(780, 100, 40, 10));
        QCOMPARE(both.size(), QSize(80, 20));
        QCOMPARE(both.pixelColor(5, 10), QColor(Qt::red));
        QCOMPARE(both.pixelColor(75, 10), QColor(Qt::blue));

        // An empty region gives a null image.
        QVERIFY(ScreenTextReader::crop(grab, QRect()).isNull());
    }

    void cropKeepsThePixels()
    {
        ScreenGrab grab;
        QImage screen(400, 300, QImage::Format_RGB32);
        screen.fill(Qt::white);
        // The temporary painter ends with this statement, so the drawing is finished before the
        // image is copied into the grab.
        QPainter(&screen).fillRect(QRect(100, 50, 10, 10), Qt::black);
        grab.screens = {{QRect(0, 0, 400, 300), screen}};
        // The cut starts 5 points before the black square on both axes, so the square fills pixels
        // 5 to 14. Checking both sides of its two corners catches a shift by one pixel or any
        // smoothing there.
        const QImage cut = ScreenTextReader::crop(grab, QRect(95, 45, 20, 20));
        QCOMPARE(cut.pixelColor(4, 4), QColor(Qt::white));
        QCOMPARE(cut.pixelColor(5, 5), QColor(Qt::black));
        QCOMPARE(cut.pixelColor(14, 14), QColor(Qt::black));
        QCOMPARE(cut.pixelColor(15, 15), QColor(Qt::white));
    }
};

QTEST_MAIN(TestRegionPicker)
#include "tst_regionpicker.moc"
