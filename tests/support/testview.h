#ifndef TESTVIEW_H
#define TESTVIEW_H

// A view of the canvas as one value, for the tests' tables: the raster size
// and the view fields of a Display.

#include "view/display.h"

#include <QImage>
#include <QString>

struct View
{
    int width;
    int height;
    int scale;
    int resolution;
    int xOffset;
    int yOffset;
};

inline QString describe(const View &view)
{
    return QStringLiteral("%1 x %2, scale %3, resolution %4, offsets (%5, %6)")
        .arg(view.width)
        .arg(view.height)
        .arg(view.scale)
        .arg(view.resolution)
        .arg(view.xOffset)
        .arg(view.yOffset);
}

// The view fields only; the raster keeps its size.
inline void setViewFields(Display *display, const View &view)
{
    display->scale = view.scale;
    display->resolution = view.resolution;
    display->xOffset = view.xOffset;
    display->yOffset = view.yOffset;
}

inline QRgb pixelAt(const Display &display, int column, int row)
{
    return reinterpret_cast<const QRgb *>(display.image->constScanLine(row))[column];
}

#endif // TESTVIEW_H
