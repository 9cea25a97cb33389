#ifndef TESTRASTER_H
#define TESTRASTER_H

// What the tests share about rasters: the colours the program draws in, and
// pixel checks that name the first pixel that is wrong.

#include "view/display.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QVector>

constexpr QRgb Black = 0xFF000000u;
constexpr QRgb White = 0xFFFFFFFFu;
constexpr QRgb Yellow = 0xFFFFFF00u;
constexpr QRgb Red = 0xFFFF0000u;
constexpr QRgb Green = 0xFF00FF00u;
constexpr QRgb Blue = 0xFF0000FFu;

inline QRgb pixelAt(const Display &display, int column, int row)
{
    return reinterpret_cast<const QRgb *>(display.image->constScanLine(row))[column];
}

// How many pixels of the image hold exactly the colour.
inline int countPixels(const QImage &image, QRgb colour)
{
    int found = 0;
    for (int row = 0; row < image.height(); ++row) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(row));
        for (int column = 0; column < image.width(); ++column) {
            if (line[column] == colour)
                ++found;
        }
    }
    return found;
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
            const QRgb expected = inside ? colour : Black;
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

// Empty when both rasters are equal, otherwise the first pixel that differs.
inline QString firstDifference(const Display &got, const Display &expected)
{
    for (int row = 0; row < expected.height; ++row) {
        for (int column = 0; column < expected.width; ++column) {
            if (pixelAt(got, column, row) != pixelAt(expected, column, row))
                return QStringLiteral("pixel (%1, %2): got 0x%3, expected 0x%4")
                    .arg(column)
                    .arg(row)
                    .arg(pixelAt(got, column, row), 8, 16, QLatin1Char('0'))
                    .arg(pixelAt(expected, column, row), 8, 16, QLatin1Char('0'));
        }
    }
    return QString();
}

#endif // TESTRASTER_H
