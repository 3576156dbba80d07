// The compositor's screencopy on a real wlroots compositor (headless sway): each output's
// picture upright and at its scale, a native Wayland window in it where sway shows it.
#include "platform/wayland/SwayIpc.h"
#include "platform/wayland/WaylandScreencopy.h"
#include "support/ReceiverProcess.h"

#include <QProcess>
#include <QTest>

#include <memory>

using namespace wl;

namespace {

bool swaymsg(const QString &command)
{
    QProcess p;
    p.start(QStringLiteral("swaymsg"), {command});
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

// Whether the picture's pixels under `logical` (points) are all close to `colour`, sampled on
// a grid inside it.
bool allNear(const QImage &image, QRectF logical, QColor colour)
{
    const qreal r = image.devicePixelRatio();
    const QRect px = QRectF(logical.topLeft() * r, logical.size() * r).toRect().adjusted(4, 4, -4, -4);
    for (int y = px.top(); y <= px.bottom(); y += std::max(1, px.height() / 8))
        for (int x = px.left(); x <= px.right(); x += std::max(1, px.width() / 8)) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) > 8 || std::abs(c.green() - colour.green()) > 8
                || std::abs(c.blue() - colour.blue()) > 8)
                return false;
        }
    return true;
}

} // namespace

class TestSwayScreencopy : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<wl::test::ReceiverProcess> field;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(waylandOffersScreencopy());
        QVERIFY(swaymsg(QStringLiteral("output HEADLESS-1 bg #204080 solid_color")));
        field = std::make_unique<wl::test::ReceiverProcess>(wl::test::ReceiverProcess::Kind::WaylandTextField);
        QVERIFY(field->start());
        QVERIFY(field->request(QStringLiteral("set ")) == QLatin1String("ok"));
    }

    void cleanupTestCase()
    {
        field.reset();
        swaymsg(QStringLiteral("output HEADLESS-1 scale 1 transform normal"));
    }

    // The output's picture at each scale and turn: its logical size, its pixels per point, and
    // the white field at its place in points, on the solid background around it.
    void outputUprightAtItsScale_data()
    {
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QString>("transform");
        QTest::addColumn<QSize>("logical");
        QTest::addColumn<qreal>("ratio");
        // clang-format off
        QTest::newRow("scale 1") << "1" << "normal" << QSize(1600, 1000) << 1.0;
        QTest::newRow("scale 2") << "2" << "normal" << QSize(800, 500) << 2.0;
        QTest::newRow("scale 1.25") << "1.25" << "normal" << QSize(1280, 800) << 1.25;
        QTest::newRow("turned 90") << "1" << "90" << QSize(1000, 1600) << 1.0;
        QTest::newRow("turned 270, scale 2") << "2" << "270" << QSize(500, 800) << 2.0;
        // clang-format on
    }
    void outputUprightAtItsScale()
    {
        QFETCH(QString, scale);
        QFETCH(QString, transform);
        QFETCH(QSize, logical);
        QFETCH(qreal, ratio);
        QVERIFY(swaymsg(QStringLiteral("output HEADLESS-1 scale %1 transform %2").arg(scale, transform)));
        // A field off-centre, so a turn the wrong way shows.
        const QRect place(40, 60, 300, 120);
        QVERIFY(swaymsg(QStringLiteral("[app_id=\"wordlark-receiver\"] floating enable, resize set %1 %2, "
                                       "move absolute position %3 %4")
                            .arg(place.width())
                            .arg(place.height())
                            .arg(place.x())
                            .arg(place.y())));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const auto windows = swayVisibleWindows();
                return windows && windows->contains(place);
            }(),
            5000);
        Result<QList<WaylandOutputPicture>> shot;
        // The field has drawn at its new size once its middle is white.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                shot = captureWaylandOutputs();
                return shot && shot->size() == 1 && shot->first().logical.size() == logical
                    && allNear(shot->first().image, QRectF(place).adjusted(20, 20, -20, -20), Qt::white);
            }(),
            10000);
        const WaylandOutputPicture &out = shot->first();
        QCOMPARE(out.name, QStringLiteral("HEADLESS-1"));
        QCOMPARE(out.logical, QRect(QPoint(0, 0), logical));
        QCOMPARE(out.image.devicePixelRatio(), ratio);
        QCOMPARE(out.image.size(), (QSizeF(logical) * ratio).toSize());
        // The background around the field, on all four sides of it.
        const QColor background(0x20, 0x40, 0x80);
        QVERIFY(allNear(out.image, QRectF(place.right() + 20, place.top(), 60, place.height()), background));
        QVERIFY(allNear(out.image, QRectF(place.left(), place.bottom() + 20, place.width(), 60), background));
        QVERIFY(allNear(out.image, QRectF(0, 0, 30, 50), background));
    }
};

QTEST_MAIN(TestSwayScreencopy)
#include "tst_sway_screencopy.moc"
