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
    int top;
    int bottom;
    int left;
    int right;
    display->getScreenBounds(&top, &bottom, &left, &right);
    const float leftBound = float(left);
    const float rightBound = float(right);

    // Points left of the view are skipped up to the first one that is not;
    // within the sorted leading run that one is found by bisection.
    const auto sortedEnd = points.cbegin() + std::ptrdiff_t(sortedLength());
    auto point = std::lower_bound(points.cbegin(), sortedEnd, leftBound,
                                  [](const DataPoint &p, float bound) { return p.x < bound; });
    while (point != points.cend() && point->x < leftBound)
        ++point;
    // A NaN x neither counts as left of the view nor as right of it.
    for (; point != points.cend() && !(point->x > rightBound); ++point)
        display->setPoint(point->x, point->y);
}
