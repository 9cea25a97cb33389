#ifndef POINTDATA_H
#define POINTDATA_H

#include "objects/displayobject.h"

#include <vector>

// One point of a point set, as read from its file.
struct DataPoint
{
    float x;
    float y;
};

// A set of points read from a CSV point file, plotted in white.
class PointData : public DisplayObject
{
public:
    PointData();

    // Plots every point that lands on the raster, whatever the order of the
    // points; the cost follows the points in view for a set sorted by x.
    void render(Display *display) override;

    // Filled by the loader; points are only ever appended.
    std::vector<DataPoint> points;

private:
    // Length of the leading run of points whose x are numbers in ascending
    // order, for the points as they were when it was last measured.
    std::size_t sortedLength();

    const DataPoint *measuredData = nullptr;
    std::size_t measuredSize = 0;
    std::size_t sortedRun = 0;
};

#endif // POINTDATA_H
