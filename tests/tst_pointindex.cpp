// ctest-labels: threaded

// The index of a point set by place against the straightforward filter: for
// sets of many shapes and boxes of every kind, the points visited are
// exactly the finite points in the box, each once and to the bit, whether
// the index reads them from the set or holds them packed. (Drawing alone
// cannot show a point visited outside the view: the raster leaves it out.)

#include "base/parallel.h"
#include "objects/pointset/pointindex.h"
#include "pointshapes.h"
#include "testpoints.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

enum class Shape {
    Scattered,
    // Many points in a tiny cluster beside outliers, NaN and infinities:
    // crowded cells get grids of their own, down several levels.
    ClusterWithOutliers,
    // Points in a few places only, each shared by thousands.
    FewPlaces,
    // Points on one horizontal line and on one vertical line: grids of no
    // height or no width.
    Lines,
    Lattice,
    // Far from the y axis but across the x axis: the cells whose floats are
    // too many to pack lie beside the x axis, and the cells on either side
    // of them hold their points packed.
    PartlyPacked,
    // Cells on a grid of its own, all packed, at coordinates of either sign.
    FarFromBothAxes,
    // Millions of points, indexed in several parts, with one cell holding
    // far more than the rest: its run of cells is too crowded to be sorted
    // in room of its own and is sorted in place.
    CrowdedAmongMillions,
};

Points makeSet(Shape shape, QRandomGenerator &random)
{
    switch (shape) {
    case Shape::Scattered:
        return PointShapes::scattered(random, 50000, {-1000, 1000, -500, 500});
    case Shape::ClusterWithOutliers:
        return PointShapes::nestedClusterAmongOddPoints(random);
    case Shape::FewPlaces:
        return PointShapes::fewPlaces(random, 20000);
    case Shape::Lines:
        return PointShapes::twoLines(random, 20000);
    case Shape::Lattice:
        return PointShapes::lattice(random, 30000, -100, 100);
    case Shape::PartlyPacked:
        return PointShapes::scattered(random, 200000, {1048576, 1050576, -131072, 131072});
    case Shape::FarFromBothAxes:
        return PointShapes::scattered(random, 50000, {20000, 20500, -7000, -6800});
    case Shape::CrowdedAmongMillions: {
        Points points = PointShapes::scattered(random, 2000000, {20000, 22000, 5000, 6000});
        const Points crowd = PointShapes::scattered(random, 300000, {20500, 20500.5, 5500, 5500.5});
        points.insert(points.end(), crowd.begin(), crowd.end());
        PointShapes::shuffle(points, random);
        return points;
    }
    }
    return {};
}

// An edge of a box: most often a coordinate of the set itself, so that points
// lie exactly on the edges, else anywhere around the set or beyond it.
float edge(QRandomGenerator &random, const Points &points, bool x)
{
    switch (random.bounded(8)) {
    case 0:
        return x ? -Inf : Inf;
    case 1:
        return x ? Inf : -Inf;
    case 2:
    case 3: {
        const float value = uniform(random, -1200, 1200);
        return random.bounded(2) ? value : value * 1e-6f;
    }
    default: {
        const DataPoint &p = points[random.bounded(int(points.size()))];
        const float value = x ? p.x : p.y;
        return std::isnan(value) ? 0.0f : value;
    }
    }
}

PointBox randomBox(QRandomGenerator &random, const Points &points)
{
    float left = edge(random, points, true);
    float right = edge(random, points, true);
    float bottom = edge(random, points, false);
    float top = edge(random, points, false);
    // Now and then an empty box, left of its right or above its top.
    if (random.bounded(10) != 0) {
        if (right < left)
            std::swap(left, right);
        if (top < bottom)
            std::swap(bottom, top);
    }
    return {left, right, bottom, top};
}

// A point's bits, so that points compare and sort to the bit (-0 apart from
// +0).
quint64 bitsOf(const DataPoint &p)
{
    quint64 bits;
    static_assert(sizeof bits == sizeof p);
    std::memcpy(&bits, &p, sizeof bits);
    return bits;
}

std::vector<quint64> inBox(const Points &points, const PointBox &box)
{
    std::vector<quint64> inside;
    for (const DataPoint &p : points) {
        if (std::isfinite(p.x) && std::isfinite(p.y) && box.contains(p))
            inside.push_back(bitsOf(p));
    }
    std::sort(inside.begin(), inside.end());
    return inside;
}

} // namespace

class TestPointIndex : public QObject
{
    Q_OBJECT

private slots:
    void visitsExactlyThePointsInTheBox_data();
    void visitsExactlyThePointsInTheBox();
    void stopsWhenAsked_data();
    void stopsWhenAsked();
};

void TestPointIndex::visitsExactlyThePointsInTheBox_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<bool>("controlled");
    const std::pair<const char *, Shape> shapes[] = {
        {"scattered", Shape::Scattered},
        {"cluster with outliers, NaN and infinities", Shape::ClusterWithOutliers},
        {"few places", Shape::FewPlaces},
        {"a horizontal and a vertical line", Shape::Lines},
        {"lattice", Shape::Lattice},
        {"packed apart from the cells beside an axis", Shape::PartlyPacked},
        {"all packed", Shape::FarFromBothAxes},
        {"one crowded cell among millions of points", Shape::CrowdedAmongMillions},
    };
    for (const auto &[name, shape] : shapes) {
        QTest::newRow(name) << int(shape) << false;
        // Built in steps, as a load builds it, watched by another thread.
        QTest::addRow("%s, in steps under a control", name) << int(shape) << true;
    }
}

void TestPointIndex::visitsExactlyThePointsInTheBox()
{
    QFETCH(int, shape);
    QFETCH(bool, controlled);
    QRandomGenerator random(quint32(1000 + shape));
    const Points points = makeSet(Shape(shape), random);
    PointIndex index;
    WorkControl control;
    index.build(points.data(), points.size(), controlled ? &control : nullptr);
    QVERIFY(index.built());
    if (controlled)
        QCOMPARE(control.done(), points.size() * PointIndex::Passes);
    // Each view filters every point: a set of millions is looked at fewer times.
    const int views = points.size() < 1000000 ? 400 : 20;
    for (int view = 0; view < views; ++view) {
        const PointBox box = randomBox(random, points);
        std::vector<quint64> visited;
        index.visitPoints(points.data(), box, [&](const DataPoint &p) { visited.push_back(bitsOf(p)); });
        std::sort(visited.begin(), visited.end());
        const std::vector<quint64> expected = inBox(points, box);
        if (visited != expected) {
            QFAIL(qPrintable(QStringLiteral("box x %1 .. %2, y %3 .. %4: %5 points visited, %6 in the box")
                                 .arg(double(box.left), 0, 'g', 9)
                                 .arg(double(box.right), 0, 'g', 9)
                                 .arg(double(box.bottom), 0, 'g', 9)
                                 .arg(double(box.top), 0, 'g', 9)
                                 .arg(visited.size())
                                 .arg(expected.size())));
        }
    }
}

void TestPointIndex::stopsWhenAsked_data()
{
    QTest::addColumn<bool>("whileRunning");

    QTest::newRow("asked before it starts") << false;
    QTest::newRow("asked while it runs") << true;
}

// A build asked to stop ends with no index, and a build after it indexes the
// points as if there had been none.
void TestPointIndex::stopsWhenAsked()
{
    QFETCH(bool, whileRunning);
    QRandomGenerator random(7);
    const Points points = PointShapes::scattered(random, 4000000, {-1000, 1000, -500, 500});
    PointIndex index;
    WorkControl control;
    if (whileRunning) {
        runBeside([&] { index.build(points.data(), points.size(), &control); }, [&] { control.requestStop(); },
                  std::chrono::milliseconds(1));
    } else {
        control.requestStop();
        index.build(points.data(), points.size(), &control);
    }
    QVERIFY(!index.built());
    QCOMPARE(index.size(), std::size_t(0));
    QVERIFY(control.done() < points.size() * PointIndex::Passes);

    index.build(points.data(), points.size());
    QVERIFY(index.built());
    const PointBox box = {-10, 10, -5, 5};
    std::vector<quint64> visited;
    index.visitPoints(points.data(), box, [&](const DataPoint &p) { visited.push_back(bitsOf(p)); });
    std::sort(visited.begin(), visited.end());
    QCOMPARE(visited, inBox(points, box));
}

QTEST_GUILESS_MAIN(TestPointIndex)
#include "tst_pointindex.moc"
