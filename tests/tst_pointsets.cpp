// ctest-labels: threaded

// Point sets drawn through their index and their block groups against the
// straightforward drawing, every point through setPoint: sets of many kinds
// and orders, on many random views.

#include "base/parallel.h"
#include "objects/pointdata.h"
#include "objects/pointset/blockgroups.h"
#include "pointframes.h"
#include "pointshapes.h"
#include "view/display.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The sets, each made from its own seed.
enum class Kind {
    Scattered,
    Dense,
    DenseAtResolutionOne,
    Lattice,
    ClusterWithOutliers,
    TracedCurve,
    FewPlaces,
    HalfSteps,
    LatticeAmongDense,
};

Points makeSet(Kind kind, QRandomGenerator &random)
{
    switch (kind) {
    case Kind::Scattered:
        return PointShapes::scattered(random, 80000, {-50000, 50000, -50000, 50000});
    case Kind::Dense:
        return PointShapes::scattered(random, 200000, {0, 200, 0, 150});
    case Kind::DenseAtResolutionOne:
        return PointShapes::scattered(random, 200000, {-4, 4, -3, 3});
    case Kind::Lattice:
        return PointShapes::lattice(random, 100000, -300, 300);
    case Kind::ClusterWithOutliers:
        return PointShapes::clusterWithOddCoordinates(random);
    case Kind::TracedCurve:
        // A rose in the order the curve traces it, many points to a pixel.
        return PointShapes::tracedRose(120000);
    case Kind::FewPlaces:
        return PointShapes::fewPlaces(random, 60000);
    case Kind::HalfSteps:
        // Coordinates on the edges between blocks at every even scale.
        return PointShapes::halfSteps(random, 100000);
    case Kind::LatticeAmongDense:
        // Whole points, which lie on the edges of the groups, among points
        // that fill the groups: at the left and top edges of the raster such
        // a group lands in two blocks.
        return PointShapes::latticeAmongScattered(random, 150000, 60);
    }
    return {};
}

int randomScale(QRandomGenerator &random)
{
    static const int scales[] = {1, 1, 1, 1, 2, 3, 4, 7, 10, 33, 1000, 100000, INT_MAX};
    return random.bounded(4) == 0 ? random.bounded(1, 60) : scales[random.bounded(int(std::size(scales)))];
}

// A view of the set: mostly one that puts a point of it at a random pixel,
// sometimes anywhere, sometimes at the very ends of the offsets.
View randomView(QRandomGenerator &random, const Points &points)
{
    View view{random.bounded(2, 120), random.bounded(2, 90), randomScale(random),
              random.bounded(3) ? random.bounded(0, 3) : random.bounded(0, 10), 0, 0};
    const int kind = random.bounded(10);
    if (kind < 8) {
        const DataPoint &p = points[std::size_t(random.bounded(int(points.size())))];
        const double perUnit = std::pow(10.0, view.resolution) * view.scale;
        // Often at an edge, where the blocks are cut and truncation toward
        // zero parts from the floor.
        const auto place = [&random](int size) {
            if (random.bounded(3))
                return random.bounded(-2, size + 2);
            return random.bounded(2) ? random.bounded(-2, 3) : random.bounded(size - 2, size + 2);
        };
        const double column = place(view.width);
        const double row = place(view.height);
        const auto offset = [](double v) { return int(qBound(double(INT_MIN), std::floor(v), double(INT_MAX))); };
        view.xOffset = std::isfinite(p.x) ? offset(double(p.x) * perUnit - column) : 0;
        view.yOffset = std::isfinite(p.y) ? offset(row + 1 - view.height + double(p.y) * perUnit) : 0;
    } else if (kind == 8) {
        view.xOffset = int(random.generate());
        view.yOffset = int(random.generate());
    } else {
        view.xOffset = random.bounded(2) ? INT_MAX - random.bounded(50) : INT_MIN + random.bounded(50);
        view.yOffset = random.bounded(2) ? INT_MAX - random.bounded(50) : INT_MIN + random.bounded(50);
    }
    return view;
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestPointSets : public QObject
{
    Q_OBJECT

private slots:
    void drawnLikeEveryPoint_data();
    void drawnLikeEveryPoint();
    void appendedWhileDrawn();
    void replacedBetweenFrames();
    void preparedAhead_data();
    void preparedAhead();
    void atTheSwitchesOfDrawing_data();
    void atTheSwitchesOfDrawing();
};

void TestPointSets::drawnLikeEveryPoint_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("order");

    const struct
    {
        const char *name;
        Kind kind;
    } kinds[] = {
        {"scattered", Kind::Scattered},
        {"dense", Kind::Dense},
        {"dense at resolution 1", Kind::DenseAtResolutionOne},
        {"lattice", Kind::Lattice},
        {"cluster with outliers, NaN and infinities", Kind::ClusterWithOutliers},
        {"traced curve", Kind::TracedCurve},
        {"few places", Kind::FewPlaces},
        {"half steps", Kind::HalfSteps},
        {"lattice among dense points", Kind::LatticeAmongDense},
    };
    const char *orders[] = {"as made", "sorted by x", "shuffled"};
    for (const auto &kind : kinds) {
        for (int order = 0; order < int(std::size(orders)); ++order)
            QTest::addRow("%s, %s", kind.name, orders[order]) << kind.kind << order;
    }
}

void TestPointSets::drawnLikeEveryPoint()
{
    QFETCH(Kind, kind);
    QFETCH(int, order);

    QRandomGenerator random(quint32(int(kind) * 31 + order));
    PointData data;
    data.points = makeSet(kind, random);
    if (order == 1) {
        std::stable_sort(data.points.begin(), data.points.end(),
                         [](const DataPoint &a, const DataPoint &b) { return a.x < b.x; });
    } else if (order == 2) {
        PointShapes::shuffle(data.points, random);
    }
    // Views come in runs at one zoom, panned a little, as a drag makes them.
    View view = randomView(random, data.points);
    for (int n = 0; n < 240; ++n) {
        if (n % 6 == 0) {
            view = randomView(random, data.points);
        } else {
            view.xOffset = int(qBound<qint64>(INT_MIN, qint64(view.xOffset) + random.bounded(-3, 4), INT_MAX));
            view.yOffset = int(qBound<qint64>(INT_MIN, qint64(view.yOffset) + random.bounded(-3, 4), INT_MAX));
        }
        if (drawn(&data, view) != everyPoint(data.points, view))
            QFAIL(qPrintable(QStringLiteral("pixels differ at ") + describe(view)));
    }
}

// Points appended between frames are drawn at once, in place and when the
// points move to a larger allocation, and the index catches up with them.
void TestPointSets::appendedWhileDrawn()
{
    QRandomGenerator random(99);
    PointData data;
    const Points source = makeSet(Kind::Dense, random);
    View view{150, 120, 1, 0, 20, 10};
    data.points.reserve(source.size());
    std::size_t next = 0;
    for (int frame = 0; next < source.size(); ++frame) {
        const std::size_t more = std::min(source.size() - next, std::size_t(random.bounded(1, 9000)));
        if (frame == 15)
            data.points.shrink_to_fit();
        data.points.insert(data.points.end(), source.begin() + std::ptrdiff_t(next), source.begin() + std::ptrdiff_t(next + more));
        next += more;
        if (frame % 4 == 3)
            view = {150, 120, random.bounded(1, 4), random.bounded(0, 2), random.bounded(-20, 100), random.bounded(-20, 100)};
        if (drawn(&data, view) != everyPoint(data.points, view))
            QFAIL(qPrintable(QStringLiteral("pixels differ after %1 points at ").arg(data.points.size()) + describe(view)));
    }
}

// A set given new points of another size is indexed anew.
void TestPointSets::replacedBetweenFrames()
{
    QRandomGenerator random(5);
    PointData data;
    const View view{120, 90, 1, 0, -10, -10};
    for (const Kind kind : {Kind::Dense, Kind::Lattice, Kind::Scattered, Kind::FewPlaces}) {
        data.points = makeSet(kind, random);
        QCOMPARE(drawn(&data, view), everyPoint(data.points, view));
    }
}

void TestPointSets::preparedAhead_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("stopped");

    QTest::newRow("dense, indexed and gathered ahead") << Kind::Dense << false;
    QTest::newRow("dense, stopped ahead: the first frame indexes") << Kind::Dense << true;
    QTest::newRow("scattered, indexed ahead") << Kind::Scattered << false;
    QTest::newRow("lattice, stopped ahead") << Kind::Lattice << true;
}

// A set a load prepared at the canvas's zoom, or began to and was stopped,
// draws like every point at that zoom and at any other.
void TestPointSets::preparedAhead()
{
    QFETCH(Kind, kind);
    QFETCH(bool, stopped);

    QRandomGenerator random(quint32(int(kind) * 17 + int(stopped)));
    PointData data;
    data.points = makeSet(kind, random);
    View view = randomView(random, data.points);
    {
        const auto display = blackDisplay(view);
        WorkControl control;
        if (stopped)
            control.requestStop();
        data.prepare(display->snapshot(), display->resolution, &control);
    }
    for (int n = 0; n < 60; ++n) {
        if (drawn(&data, view) != everyPoint(data.points, view))
            QFAIL(qPrintable(QStringLiteral("pixels differ at ") + describe(view)));
        if (n % 2)
            view = randomView(random, data.points);
        else
            view.xOffset = int(qBound<qint64>(INT_MIN, qint64(view.xOffset) + random.bounded(-3, 4), INT_MAX));
    }
}

void TestPointSets::atTheSwitchesOfDrawing_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("perCell");
    QTest::addColumn<int>("extra");

    // A set fills a box of width x height cells of the grid at scale 1 with
    // as many points as make the grid crowded (four points a cell) or
    // sparse but still gathered (a point for 32 cells), one point either
    // side of each switch.
    QTest::newRow("crowded") << 40 << 30 << -4 << 0;
    QTest::newRow("one point short of crowded") << 40 << 30 << -4 << -1;
    QTest::newRow("sparse, gathered") << 400 << 330 << 32 << 0;
    QTest::newRow("one point too sparse to gather") << 400 << 330 << 32 << -1;
}

// Frames at one zoom, the first and those that follow, at another zoom
// where the groups differ, and back, at sets just either side of where the
// drawing switches between gathered blocks and points one by one.
void TestPointSets::atTheSwitchesOfDrawing()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, perCell);
    QFETCH(int, extra);

    // The corners pin the bounding box; the other points lie inside it.
    const PointBox box = {1.0f, float(width) + 0.5f, 0.0f, float(height) - 0.5f};
    View view{150, 100, 1, 0, 0, 0};
    const double cells = BlockGroups::cellsAt(box, blackDisplay(view)->snapshot());
    const auto count = perCell < 0 ? std::size_t(cells) * std::size_t(-perCell)
                                   : std::size_t(std::ceil(cells / perCell));
    QVERIFY(count + std::size_t(extra) >= 4096);
    QRandomGenerator random(quint32(width + extra));
    PointData data;
    const Points inside = PointShapes::scattered(random, int(count) + extra - 2, box);
    data.points = {{box.left, box.bottom}, {box.right, box.top}};
    data.points.insert(data.points.end(), inside.begin(), inside.end());
    PointShapes::shuffle(data.points, random);

    for (const int scale : {1, 1, 1, 1, 2, 2, 2, 1, 1}) {
        view.scale = scale;
        view.xOffset = random.bounded(-20, width * scale - 100);
        view.yOffset = random.bounded(-20, height * scale - 60);
        if (drawn(&data, view) != everyPoint(data.points, view))
            QFAIL(qPrintable(QStringLiteral("pixels differ at ") + describe(view)));
    }
}

QTEST_GUILESS_MAIN(TestPointSets)

#include "tst_pointsets.moc"
