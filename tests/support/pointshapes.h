#ifndef POINTSHAPES_H
#define POINTSHAPES_H

// Point sets of the shapes the tests index and draw, each made from a random
// generator that the caller seeds: one seed, one set of points, whichever
// test makes it. What a shape is lives here; its size and place are mostly
// the caller's, and the two clusters among odd values come whole.

#include "objects/datapoint.h"
#include "testpoints.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>

namespace PointShapes {

// The points in a new order, drawn from the generator.
inline void shuffle(Points &points, QRandomGenerator &random)
{
    std::shuffle(points.begin(), points.end(), std::mt19937(random.generate()));
}

// Points spread evenly over a box.
inline Points scattered(QRandomGenerator &random, int count, const PointBox &box)
{
    Points points;
    for (int i = 0; i < count; ++i)
        points.push_back({uniform(random, box.left, box.right), uniform(random, box.bottom, box.top)});
    return points;
}

// Points at whole coordinates from low to high, both included.
inline Points lattice(QRandomGenerator &random, int count, int low, int high)
{
    Points points;
    for (int i = 0; i < count; ++i)
        points.push_back({float(random.bounded(low, high + 1)), float(random.bounded(low, high + 1))});
    return points;
}

// Points in two places only, each shared by thousands: two in three at
// (3, 4), the rest at (3.5, -4).
inline Points fewPlaces(QRandomGenerator &random, int count)
{
    Points points;
    for (int i = 0; i < count; ++i)
        points.push_back(random.bounded(3) ? DataPoint{3, 4} : DataPoint{3.5f, -4});
    return points;
}

// Points taken in turn from a horizontal line at y 7 and a vertical line at
// x -3.
inline Points twoLines(QRandomGenerator &random, int count)
{
    Points points;
    for (int i = 0; i < count; ++i)
        points.push_back(i % 2 ? DataPoint{uniform(random, -100, 100), 7} : DataPoint{-3, uniform(random, -100, 100)});
    return points;
}

// Many points in a tiny cluster at (1, -2), a tighter one inside it, and
// points made of odd values (infinities, NaN, huge and subnormal values,
// zeros of either sign), all shuffled.
inline Points nestedClusterAmongOddPoints(QRandomGenerator &random)
{
    Points points;
    for (int i = 0; i < 40000; ++i)
        points.push_back({1.0f + uniform(random, -1e-4, 1e-4), -2.0f + uniform(random, -1e-4, 1e-4)});
    for (int i = 0; i < 10000; ++i)
        points.push_back({1.0f + uniform(random, -1e-6, 1e-6), -2.0f + uniform(random, -1e-6, 1e-6)});
    const float odd[] = {Inf, -Inf, NaN, 1e30f, -1e30f, 3e38f, 1e-40f, 0.0f, -0.0f, 1.0f};
    for (int i = 0; i < 3000; ++i)
        points.push_back({odd[random.bounded(int(std::size(odd)))], odd[random.bounded(int(std::size(odd)))]});
    shuffle(points, random);
    return points;
}

// A cluster at (10, 10) with odd values (infinities, NaN, huge values and
// subnormal ones, zeros, all of either sign) put in at random places, each
// beside another odd value or, one time in three, an ordinary coordinate,
// either way round.
inline Points clusterWithOddCoordinates(QRandomGenerator &random)
{
    Points points;
    for (int i = 0; i < 100000; ++i)
        points.push_back({10.0f + uniform(random, -1e-3, 1e-3), 10.0f + uniform(random, -1e-3, 1e-3)});
    const float odd[] = {Inf, -Inf, NaN, 1e30f, -1e30f, 3e38f, -3e38f, 1e-40f, -1e-40f, 0.0f, -0.0f};
    for (int i = 0; i < 2000; ++i) {
        const float x = odd[random.bounded(int(std::size(odd)))];
        const float y = random.bounded(3) ? odd[random.bounded(int(std::size(odd)))] : uniform(random, -100, 100);
        points.insert(points.begin() + random.bounded(int(points.size())), random.bounded(2) ? DataPoint{x, y} : DataPoint{y, x});
    }
    return points;
}

// A rose of eight petals, 90 across each, in the order the curve traces it.
inline Points tracedRose(int count)
{
    Points points;
    for (int i = 0; i < count; ++i) {
        const double t = 2 * M_PI * i / double(count);
        const double r = 90 * std::cos(4 * t);
        points.push_back({float(r * std::cos(t)), float(r * std::sin(t))});
    }
    return points;
}

// Points at halves in x and quarters in y, within 200 and 100 of the
// origin.
inline Points halfSteps(QRandomGenerator &random, int count)
{
    Points points;
    for (int i = 0; i < count; ++i)
        points.push_back({float(random.bounded(-400, 401)) / 2, float(random.bounded(-400, 401)) / 4});
    return points;
}

// Points within reach of the origin in both coordinates: spread evenly
// and, one time in four, at whole coordinates.
inline Points latticeAmongScattered(QRandomGenerator &random, int count, int reach)
{
    Points points;
    for (int i = 0; i < count; ++i) {
        points.push_back(random.bounded(4) ? DataPoint{uniform(random, -reach, reach), uniform(random, -reach, reach)}
                                           : DataPoint{float(random.bounded(-reach, reach + 1)),
                                                       float(random.bounded(-reach, reach + 1))});
    }
    return points;
}

} // namespace PointShapes

#endif // POINTSHAPES_H
