#ifndef REFERENCE_H
#define REFERENCE_H

// The straightforward forms of the drawing and reading code: no caches, no
// culling, no shortcuts. Tests compare the real code against them, and the
// benchmarks measure how much faster the real code is.

#include <QRgb>
#include <QString>
#include <QVector>

class Display;
class DisplayWidget;
class Parabola;
class PointData;
class QIODevice;

namespace Reference {

// How the reference walks hand their points to the raster.
using PointWriter = void (*)(Display *display, float x, float y, QRgb colour);

// setPoint as a per-pixel loop: the power of ten on every call and the four
// strict edge tests on every pixel of the block, so scale^2 steps a point.
void setPoint(Display *display, float x, float y, QRgb colour);

// Display::setPoint itself, for views whose blocks are too large for the
// per-pixel loop.
void displaySetPoint(Display *display, float x, float y, QRgb colour);

// Every column x in [first, last] at which y = a x^2 + b x + c, computed
// exactly, lies in [lowest, highest], in ascending order.
QVector<qint64> visibleColumns(int a, int b, int c, qint64 first, qint64 last, qint64 lowest, qint64 highest);

// One point per column from the left bound to the right bound.
void renderParabola(const Parabola &parabola, Display *display, PointWriter write = setPoint);

// Every point, in the order of the set.
void renderPointData(const PointData &data, Display *display, PointWriter write = setPoint);

// Every multiple in every column, as the factor map draws them.
void renderFactorMap(Display *display, PointWriter write = setPoint);

// The whole scene: black, each object through the walks above, then the
// crosshairs with a painter.
void render(DisplayWidget *widget, PointWriter write = setPoint);

// The CSV point file read line by line through a QTextStream: each line
// split at commas, fields at slashes, numbers by QString::toFloat.
void readCsv(QIODevice *device, PointData *data);

} // namespace Reference

#endif // REFERENCE_H
