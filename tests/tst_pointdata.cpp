// ctest-labels: threaded

#include "base/parallel.h"
#include "objects/pointdata.h"
#include "testraster.h"
#include "testview.h"
#include "view/display.h"

#include <QImage>
#include <QRect>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

using Points = std::vector<DataPoint>;

constexpr int Width = 800;
constexpr int Height = 600;
constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// The pixel where the whole world point (x, y) lands on the 800 x 600 raster
// at the initial view.
QRect pixel(int x, int y)
{
    return QRect(x, Height - 1 - y, 1, 1);
}

// An 800 x 600 raster, cleared to black, at the given view.
std::unique_ptr<Display> blackCanvas(int scale, int resolution, int xOffset, int yOffset)
{
    return blackDisplay(View{Width, Height, scale, resolution, xOffset, yOffset});
}

// Points sorted by x, several to a column and at fractional x, with y spread
// over and beyond the height of the raster.
Points manySortedPoints()
{
    Points points;
    for (int step = -4000; step <= 800000; ++step) {
        const float x = float(step) * 0.25f;
        points.push_back({x, float((step * 7) % 700 - 50)});
        if (step % 3 == 0)
            points.push_back({x, float((step * 13) % 650)});
    }
    return points;
}

} // namespace

Q_DECLARE_METATYPE(Points)

class TestPointData : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void visiblePointsDrawn_data();
    void visiblePointsDrawn();
    void drawsLikeEveryPoint_data();
    void drawsLikeEveryPoint();
    void preparedWorkEndsAtItsTotal_data();
    void preparedWorkEndsAtItsTotal();
};

void TestPointData::construction()
{
    const PointData data;
    QCOMPARE(data.name, QStringLiteral("PointData"));
    QVERIFY(data.points.empty());
}

void TestPointData::visiblePointsDrawn_data()
{
    QTest::addColumn<Points>("points");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("xOffset");
    QTest::addColumn<QVector<QRect>>("white");

    // At the initial view the bounds are left -1 and right 800.
    QTest::newRow("points after one right of the view drawn")
        << Points{{1, 1}, {900, 5}, {2, 2}} << 1 << 0 << 0 << QVector<QRect>{pixel(1, 1), pixel(2, 2)};
    QTest::newRow("points after a first one right of the view drawn")
        << Points{{900, 1}, {500, 1}, {100, 1}} << 1 << 0 << 0 << QVector<QRect>{pixel(500, 1), pixel(100, 1)};
    QTest::newRow("leading point left of the view skipped")
        << Points{{-5, 1}, {3, 3}, {7, 7}} << 1 << 0 << 0 << QVector<QRect>{pixel(3, 3), pixel(7, 7)};
    QTest::newRow("x equal to right not drawn")
        << Points{{800, 1}, {3, 3}} << 1 << 0 << 0 << QVector<QRect>{pixel(3, 3)};
    QTest::newRow("x just beyond right not drawn")
        << Points{{800.5f, 1}, {3, 3}} << 1 << 0 << 0 << QVector<QRect>{pixel(3, 3)};
    QTest::newRow("NaN x passed over")
        << Points{{3, 3}, {NaN, 1}, {5, 5}} << 1 << 0 << 0 << QVector<QRect>{pixel(3, 3), pixel(5, 5)};
    QTest::newRow("infinite and NaN coordinates passed over")
        << Points{{-Inf, 1}, {3, 3}, {1, Inf}, {2, -Inf}, {NaN, NaN}, {4, NaN}, {5, 5}, {Inf, 1}, {6, 6}}
        << 1 << 0 << 0 << QVector<QRect>{pixel(3, 3), pixel(5, 5), pixel(6, 6)};
    QTest::newRow("points above and below the raster passed over")
        << Points{{1, 5000}, {2, -5000}, {3, 3}} << 1 << 0 << 0 << QVector<QRect>{pixel(3, 3)};

    // Scale 4 and xOffset -3: -3 div 4 is 0, so the left bound is -1, and the
    // block of x = -1 covers columns -1 to 2, of which 1 and 2 are drawn. The
    // block of x = -1.25, left of that bound, covers columns -2 to 1 and shows
    // in column 1; that of x = -2 covers columns -5 to -2 and does not show.
    // y = 5 puts the blocks in rows 579 to 582.
    QTest::newRow("x equal to left is drawn")
        << Points{{-1, 5}} << 4 << 0 << -3 << QVector<QRect>{QRect(1, 579, 2, 4)};
    QTest::newRow("leading run left of the bound drawn where it shows")
        << Points{{-1.25f, 5}, {-1.25f, 5}, {3, 3}} << 4 << 0 << -3
        << QVector<QRect>{QRect(1, 579, 1, 4), QRect(15, 587, 4, 4)};
    QTest::newRow("unsorted leading run left of the bound drawn where it shows")
        << Points{{-2, 1}, {-3, 1}, {-1.25f, 5}, {3, 3}} << 4 << 0 << -3
        << QVector<QRect>{QRect(1, 579, 1, 4), QRect(15, 587, 4, 4)};
    QTest::newRow("point left of the view after the leading run drawn")
        << Points{{3, 3}, {-1.25f, 5}} << 4 << 0 << -3
        << QVector<QRect>{QRect(15, 587, 4, 4), QRect(1, 579, 1, 4)};
    QTest::newRow("NaN x before a point left of the bound")
        << Points{{-2, 1}, {NaN, 1}, {-1.25f, 5}} << 4 << 0 << -3 << QVector<QRect>{QRect(1, 579, 1, 4)};
    QTest::newRow("NaN x among points left of the bound")
        << Points{{-5, 1}, {NaN, 1}, {-1.25f, 5}, {3, 3}} << 4 << 0 << -3
        << QVector<QRect>{QRect(1, 579, 1, 4), QRect(15, 587, 4, 4)};
    QTest::newRow("sorted run then a point left of the view")
        << Points{{-3, 1}, {-2, 1}, {3, 3}, {-1.25f, 5}} << 4 << 0 << -3
        << QVector<QRect>{QRect(15, 587, 4, 4), QRect(1, 579, 1, 4)};

    // Resolution 20 at scale 50: left -1, right 1. x = y = 2^-64 lands on
    // column 271 and row 327, and y = 0 on the last row; the huge values
    // fall far off the raster.
    const float tiny = std::ldexp(1.0f, -64);
    QTest::newRow("deep zoom draws tiny values and passes over huge ones")
        << Points{{-3e38f, 1}, {NaN, Inf}, {tiny, tiny}, {0.5f, 3e38f}, {1, -3e38f}, {3e38f, 0}, {tiny, 0}}
        << 50 << 20 << 0 << QVector<QRect>{QRect(271, 327, 50, 50), QRect(271, 599, 50, 1)};
}

// Every point whose block reaches the raster is drawn, in any order.
void TestPointData::visiblePointsDrawn()
{
    QFETCH(Points, points);
    QFETCH(int, scale);
    QFETCH(int, resolution);
    QFETCH(int, xOffset);
    QFETCH(QVector<QRect>, white);

    const std::unique_ptr<Display> canvas = blackCanvas(scale, resolution, xOffset, 0);
    PointData data;
    data.points = points;
    data.render(canvas.get());

    const QString mismatch = rasterMismatch(*canvas->image, white, White);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestPointData::drawsLikeEveryPoint_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("xOffset");
    QTest::addColumn<int>("yOffset");

    const struct
    {
        const char *name;
        int scale;
        int resolution;
        int xOffset;
        int yOffset;
    } views[] = {
        {"initial view", 1, 0, 0, 0},
        {"panned far right", 1, 0, 150000, 0},
        {"panned far right and up", 1, 0, 150000, 200},
        {"panned far right and zoomed", 3, 0, 450000, 0},
        {"panned far right at resolution 1", 1, 1, 1500000, 0},
        {"panned far right at resolution 2 and zoomed", 2, 2, 30000000, 100},
        {"view over the last points", 1, 0, 199700, 0},
        {"panned left of every point", 1, 0, -5000, 0},
        {"panned right of every point", 1, 0, 300000, 0},
    };
    const char *orders[] = {"sorted", "reversed", "shuffled", "sorted with a shuffled tail"};
    for (int order = 0; order < int(std::size(orders)); ++order) {
        for (const auto &view : views) {
            QTest::addRow("%s, %s", orders[order], view.name)
                << order << view.scale << view.resolution << view.xOffset << view.yOffset;
        }
    }
}

// Whatever the order of the points, the drawing leaves out only what cannot be seen.
void TestPointData::drawsLikeEveryPoint()
{
    QFETCH(int, order);
    QFETCH(int, scale);
    QFETCH(int, resolution);
    QFETCH(int, xOffset);
    QFETCH(int, yOffset);

    PointData data;
    data.points = manySortedPoints();
    std::mt19937 random(order);
    if (order == 1)
        std::reverse(data.points.begin(), data.points.end());
    else if (order == 2)
        std::shuffle(data.points.begin(), data.points.end(), random);
    else if (order == 3)
        std::shuffle(data.points.begin() + std::ptrdiff_t(data.points.size() / 2), data.points.end(), random);
    const std::unique_ptr<Display> drawn = blackCanvas(scale, resolution, xOffset, yOffset);
    data.render(drawn.get());

    const std::unique_ptr<Display> everyPoint = blackCanvas(scale, resolution, xOffset, yOffset);
    for (const DataPoint &point : data.points)
        everyPoint->setPoint(point.x, point.y);

    QCOMPARE(*drawn->image, *everyPoint->image);
}

void TestPointData::preparedWorkEndsAtItsTotal_data()
{
    QTest::addColumn<Points>("points");

    Points dense;
    Points scattered;
    for (int i = 0; i < 200000; ++i) {
        dense.push_back({float(i % 700), float(i % 500)});
        scattered.push_back({float(i) * 50.0f, float((i * 7919) % 200000) * 50.0f});
    }
    QTest::newRow("indexed and gathered at the view") << dense;
    QTest::newRow("indexed, too wide to gather") << scattered;
    QTest::newRow("too few to index") << Points(1000, DataPoint{3, 5});
    QTest::newRow("no finite point, nothing to gather") << Points(10000, DataPoint{NaN, Inf});
    QTest::newRow("no point") << Points();
}

// Whatever part of the work a set needs, the count of what is done ends at
// the total the work was given, so that a bar of it reaches its end.
void TestPointData::preparedWorkEndsAtItsTotal()
{
    QFETCH(Points, points);

    const std::unique_ptr<Display> canvas = blackCanvas(1, 0, 0, 0);
    PointData data;
    data.points = points;
    WorkControl control;
    data.prepare(canvas->snapshot(), canvas->resolution, &control);
    QCOMPARE(control.total(), points.size() * std::size_t(PointIndex::Passes + 1));
    QCOMPARE(control.done(), control.total());
    QVERIFY(!data.indexRefused());

    // And the frame after it draws every point in view.
    data.render(canvas.get());
    const std::unique_ptr<Display> everyPoint = blackCanvas(1, 0, 0, 0);
    for (const DataPoint &point : points)
        everyPoint->setPoint(point.x, point.y);
    QCOMPARE(*canvas->image, *everyPoint->image);
}

QTEST_GUILESS_MAIN(TestPointData)

#include "tst_pointdata.moc"
