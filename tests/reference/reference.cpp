/*
 * Draws a scene and reads points by plain loops. render clears the image, then takes the widget's
 * objects in order: three kinds go through walks that pass their points to the given writer, so
 * one walk can end in the per-pixel setPoint or in Display::setPoint, while other objects draw
 * themselves.
 */
#include "reference.h"

#include "objects/factormap.h"
#include "objects/parabola.h"
#include "objects/pointdata.h"
#include "view/display.h"
#include "view/displaywidget.h"

#include <QPainter>
#include <QStringList>
#include <QTextStream>

#include <cmath>

namespace Reference {

void setPoint(Display *display, float x, float y, QRgb colour)
{
    // With resolution 0, scale 4, no offsets and height 100, the point (2, 3) lands on column 8
    // and row 100 - 12 - 1 = 87; its block covers columns 8 to 11 and rows 87 to 90.
    const double p = std::pow(10.0, double(display->resolution));
    const double column = double(x) * p * display->scale - display->xOffset;
    const double row = (double(display->height) + (double(display->yOffset) - double(y) * p * display->scale)) + (-1.0);
    // NaN fails both comparisons and is dropped like the infinities. The bounds lie one beyond
    // int's range because -2147483648.5, say, still truncates to an int.
    const auto converts = [](double v) { return v > -2147483649.0 && v < 2147483648.0; };
    if (!converts(column) || !converts(row))
        return;
    const qint64 c = qint64(column);
    const qint64 r = qint64(row);
    for (qint64 j = r; j < r + display->scale; ++j) {
        for (qint64 i = c; i < c + display->scale; ++i) {
            if (i > 0 && i < display->width && j > 0 && j < display->height)
                reinterpret_cast<QRgb *>(display->image->scanLine(int(j)))[i] = colour;
        }
    }
}

void displaySetPoint(Display *display, float x, float y, QRgb colour)
{
    display->setPoint(x, y, qRed(colour), qGreen(colour), qBlue(colour));
}

QVector<qint64> visibleColumns(int a, int b, int c, qint64 first, qint64 last, qint64 lowest, qint64 highest)
{
    QVector<qint64> columns;
    for (qint64 x = first; x <= last; ++x) {
        // At 64 bits a = 2147483647 with x = 100000 would already overflow, so a is widened before
        // multiplying.
        const __int128 y = (__int128(a) * x + b) * x + c;
        if (y >= lowest && y <= highest)
            columns.append(x);
    }
    return columns;
}

void renderParabola(const Parabola &parabola, Display *display, PointWriter write)
{
    int top, bottom, left, right;
    display->getScreenBounds(&top, &bottom, &left, &right);
    const QRgb colour = qRgb(parabola.red & 0xFF, parabola.green & 0xFF, parabola.blue & 0xFF);
    // The exit test comes after the drawing, so the right column is included.
    for (qint64 x = left;; ++x) {
        const __int128 y = (__int128(parabola.a) * x + parabola.b) * x + parabola.c;
        if (y >= std::numeric_limits<qint64>::min() && y <= std::numeric_limits<qint64>::max())
            write(display, float(x), float(qint64(y)), colour);
        if (x >= right)
            break;
    }
}

void renderPointData(const PointData &data, Display *display, PointWriter write)
{
    for (const DataPoint &point : data.points)
        write(display, point.x, point.y, 0xFFFFFFFFu);
}

void renderFactorMap(Display *display, PointWriter write)
{
    int top, bottom, left, right;
    display->getScreenBounds(&top, &bottom, &left, &right);
    for (int x = left; x < right; ++x) {
        // Column 0 would make the step below 0, and y would not advance.
        if (x == 0)
            continue;
        // Widened before qAbs, since the magnitude of the lowest int does not fit an int.
        for (qint64 y = fixYOffsetAndSign(x, bottom); y <= top; y += qAbs(qint64(x)))
            write(display, float(x), float(y), 0xFFFFFFFFu);
    }
}

void render(DisplayWidget *widget, PointWriter write)
{
    Display *display = widget->display.get();
    display->image->fill(0xFF000000u);
    for (DisplayObject *object : qAsConst(widget->displayObjects)) {
        // The casts rest on the name alone, so an object bearing one of these names has to be of
        // that class.
        if (object->name == QLatin1String("FactorMap"))
            renderFactorMap(display, write);
        else if (object->name == QLatin1String("Parabola"))
            renderParabola(*static_cast<Parabola *>(object), display, write);
        else if (object->name == QLatin1String("PointData"))
            renderPointData(*static_cast<PointData *>(object), display, write);
        else
            object->render(display);
    }
    if (widget->showCrossHairs && !display->image->isNull()) {
        QPainter painter(display->image.get());
        painter.setPen(Qt::yellow);
        painter.drawLine(display->width / 2 - 1, 0, display->width / 2 - 1, display->height - 1);
        painter.drawLine(0, display->height / 2 - 1, display->width - 1, display->height / 2 - 1);
    }
}

namespace {

float fieldValue(const QString &field)
{
    if (!field.contains(QLatin1Char('/')))
        return field.toFloat();
    // Only the first and last pieces count: 1/2/4 gives 0.25. Empty parts are kept and read as 0,
    // so 1/ gives infinity rather than 1.
    const QStringList pieces = field.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    return pieces.first().toFloat() / pieces.last().toFloat();
}

} // namespace

void readCsv(QIODevice *device, PointData *data)
{
    QTextStream stream(device);
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        // The comma test guarantees the two fields taken below. Further fields are ignored, and an
        // empty one reads as 0, so ,5 gives (0, 5).
        if (line.startsWith(QLatin1Char('#')) || !line.contains(QLatin1Char(',')))
            continue;
        const QStringList fields = line.split(QLatin1Char(','), Qt::KeepEmptyParts);
        data->points.push_back({fieldValue(fields.at(0)), fieldValue(fields.at(1))});
    }
}

} // namespace Reference
