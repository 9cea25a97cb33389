#ifndef TESTVIEW_H
#define TESTVIEW_H

// What the tests share about views and rasters: a view of the canvas as one
// value (the raster size and the view fields of a Display), and pixel checks.

#include "view/display.h"

#include <QImage>
#include <QRect>
#include <QVector>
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

// Empty when every pixel inside one of the rectangles has the colour and every
// other pixel is black; otherwise the first pixel that is not.
inline QString rasterMismatch(const QImage &image, const QVector<QRect> &lit, QRgb colour)
{
    for (int row = 0; row < image.height(); ++row) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(row));
        for (int column = 0; column < image.width(); ++column) {
            bool inside = false;
            for (const QRect &rect : lit)
                inside = inside || rect.contains(column, row);
            const QRgb expected = inside ? colour : 0xFF000000u;
            if (line[column] != expected)
                return QStringLiteral("pixel (%1, %2) is %3, expected %4")
                    .arg(column)
                    .arg(row)
                    .arg(line[column], 8, 16, QLatin1Char('0'))
                    .arg(expected, 8, 16, QLatin1Char('0'));
        }
    }
    return QString();
}

#endif // TESTVIEW_H
