#include "objects/pointdata.h"

#include "view/display.h"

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

    auto point = points.cbegin();
    while (point != points.cend() && point->x < leftBound)
        ++point;
    // A NaN x neither counts as left of the view nor as right of it.
    for (; point != points.cend() && !(point->x > rightBound); ++point)
        display->setPoint(point->x, point->y);
}
