#include "objects/pointdata.h"

#include "view/display.h"

#include <algorithm>
#include <cmath>

std::size_t PointData::sortedLength()
{
    if (measuredData != points.data() || measuredSize != points.size()) {
        // Points appended in place leave the run measured so far as it was.
        std::size_t run = measuredData == points.data() && points.size() >= measuredSize ? sortedRun : 0;
        while (run < points.size() && !std::isnan(points[run].x) && (run == 0 || !(points[run].x < points[run - 1].x)))
            ++run;
        sortedRun = run;
        measuredData = points.data();
        measuredSize = points.size();
    }
    return sortedRun;
}

PointData::PointData()
{
    name += QStringLiteral("PointData");
}

void PointData::render(Display *display)
{
    float left;
    float right;
    float bottom;
    float top;
    if (!display->visibleXRange(&left, &right) || !display->visibleYRange(&bottom, &top))
        return;
    const auto visible = [&](const DataPoint &p) { return p.x >= left && p.x <= right && p.y >= bottom && p.y <= top; };

    // Within the sorted leading run the points in the visible columns are
    // found by bisection; every later point is tested on its own.
    const auto sortedEnd = points.cbegin() + std::ptrdiff_t(sortedLength());
    const auto first = std::lower_bound(points.cbegin(), sortedEnd, left,
                                        [](const DataPoint &p, float bound) { return p.x < bound; });
    const auto last = std::upper_bound(first, sortedEnd, right,
                                       [](float bound, const DataPoint &p) { return bound < p.x; });
    for (auto point = first; point != last; ++point) {
        if (point->y >= bottom && point->y <= top)
            display->setPoint(point->x, point->y);
    }
    for (auto point = sortedEnd; point != points.cend(); ++point) {
        if (visible(*point))
            display->setPoint(point->x, point->y);
    }
}
