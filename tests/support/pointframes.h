#ifndef POINTFRAMES_H
#define POINTFRAMES_H

// A point set drawn two ways on a black raster of a view: as a frame draws
// it, and straightforwardly, every point through setPoint.

#include "objects/pointdata.h"
#include "testpoints.h"
#include "testview.h"

#include <QImage>

// The set drawn as a frame draws it: in a render pass.
inline QImage drawn(PointData *data, const View &view)
{
    const auto display = blackDisplay(view);
    {
        const Display::Pass pass(display.get());
        data->render(display.get());
    }
    return *display->image;
}

inline QImage everyPoint(const Points &points, const View &view)
{
    const auto display = blackDisplay(view);
    for (const DataPoint &p : points)
        display->setPoint(p.x, p.y);
    return *display->image;
}

#endif // POINTFRAMES_H
