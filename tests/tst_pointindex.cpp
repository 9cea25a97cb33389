// The index of a point set by place against the straightforward filter: for
// sets of many shapes and boxes of every kind, the points visited are
// exactly the finite points in the box, each once. (Drawing alone cannot
// show a point visited outside the view: the raster leaves it out.)

#include "objects/pointindex.h"
#include "testpoints.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <random>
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
};

Points makeSet(Shape shape, QRandomGenerator &random)
{
    Points points;
    switch (shape) {
    case Shape::Scattered:
        for (int i = 0; i < 50000; ++i)
            points.push_back({uniform(random, -1000, 1000), uniform(random, -500, 500)});
        break;
    case Shape::ClusterWithOutliers: {
        for (int i = 0; i < 40000; ++i)
            points.push_back({1.0f + uniform(random, -1e-4, 1e-4), -2.0f + uniform(random, -1e-4, 1e-4)});
        for (int i = 0; i < 10000; ++i)
            points.push_back({1.0f + uniform(random, -1e-6, 1e-6), -2.0f + uniform(random, -1e-6, 1e-6)});
        const float odd[] = {Inf, -Inf, NaN, 1e30f, -1e30f, 3e38f, 1e-40f, 0.0f, -0.0f, 1.0f};
        for (int i = 0; i < 3000; ++i)
            points.push_back({odd[random.bounded(int(std::size(odd)))], odd[random.bounded(int(std::size(odd)))]});
        std::shuffle(points.begin(), points.end(), std::mt19937(random.generate()));
        break;
    }
    case Shape::FewPlaces:
        for (int i = 0; i < 20000; ++i)
            points.push_back(random.bounded(3) ? DataPoint{3, 4} : DataPoint{3.5f, -4});
        break;
    case Shape::Lines:
        for (int i = 0; i < 20000; ++i)
            points.push_back(i % 2 ? DataPoint{uniform(random, -100, 100), 7} : DataPoint{-3, uniform(random, -100, 100)});
        break;
    case Shape::Lattice:
        for (int i = 0; i < 30000; ++i)
            points.push_back({float(random.bounded(-100, 101)), float(random.bounded(-100, 101))});
        break;
    }
    return points;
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

std::vector<std::size_t> inBox(const Points &points, const PointBox &box)
{
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (std::isfinite(points[i].x) && std::isfinite(points[i].y) && box.contains(points[i]))
            positions.push_back(i);
    }
    return positions;
}

} // namespace

class TestPointIndex : public QObject
{
    Q_OBJECT

private slots:
    void visitsExactlyThePointsInTheBox_data();
    void visitsExactlyThePointsInTheBox();
};

void TestPointIndex::visitsExactlyThePointsInTheBox_data()
{
    QTest::addColumn<int>("shape");
    QTest::newRow("scattered") << int(Shape::Scattered);
    QTest::newRow("cluster with outliers, NaN and infinities") << int(Shape::ClusterWithOutliers);
    QTest::newRow("few places") << int(Shape::FewPlaces);
    QTest::newRow("a horizontal and a vertical line") << int(Shape::Lines);
    QTest::newRow("lattice") << int(Shape::Lattice);
}

void TestPointIndex::visitsExactlyThePointsInTheBox()
{
    QFETCH(int, shape);
    QRandomGenerator random(quint32(1000 + shape));
    const Points points = makeSet(Shape(shape), random);
    PointIndex index;
    index.build(points.data(), points.size());
    QVERIFY(index.built());
    for (int view = 0; view < 400; ++view) {
        const PointBox box = randomBox(random, points);
        std::vector<std::size_t> visited;
        index.visitPoints(points.data(), box, [&](const DataPoint &p) { visited.push_back(std::size_t(&p - points.data())); });
        std::sort(visited.begin(), visited.end());
        const std::vector<std::size_t> expected = inBox(points, box);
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

QTEST_GUILESS_MAIN(TestPointIndex)
#include "tst_pointindex.moc"
