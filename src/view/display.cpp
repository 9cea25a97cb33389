#include "view/display.h"

#include "view/saturate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// 10^resolution narrowed to float; powers beyond the float range become
// infinity rather than an out-of-range conversion.
float floatPowerOfTen(int resolution)
{
    const double p = std::pow(10.0, double(resolution));
    return p > double(std::numeric_limits<float>::max()) ? std::numeric_limits<float>::infinity()
                                                          : float(p);
}

// One side of the view's bounds: the scaled pixel count divided by the scale
// (toward zero), taken down to the world grid, with a margin of one.
int bound(qint64 scaledPixels, int scale, int resolution, int margin)
{
    const double p = std::pow(10.0, double(resolution));
    const qint64 quotient = scaledPixels / scale;
    return clampToInt(qint64(truncateToIntSaturated(double(quotient) / p)) + margin);
}

} // namespace

Display::Display(int width, int height)
{
    allocate(width, height);
}

void Display::resize(int width, int height)
{
    allocate(width, height);
}

void Display::allocate(int width, int height)
{
    this->width = std::max(width, 0);
    this->height = std::max(height, 0);
    image = std::make_unique<QImage>(this->width, this->height, QImage::Format_ARGB32);
    // A raster too large to allocate comes back null; treat it as an empty one
    // so that plotting never writes through a missing scan line.
    if (image->isNull()) {
        this->width = 0;
        this->height = 0;
    }
    image->fill(0xFFFFFFFFu);
}

void Display::fill(int colour)
{
    image->fill(uint(colour));
}

void Display::setPoint(float x, float y)
{
    plot(x, y, 0xFFFFFFFFu);
}

void Display::setPoint(float x, float y, int r, int g, int b)
{
    plot(x, y, 0xFF000000u | (uint(r & 0xFF) << 16) | (uint(g & 0xFF) << 8) | uint(b & 0xFF));
}

void Display::plot(float x, float y, QRgb colour)
{
    const double p = std::pow(10.0, double(resolution));
    int column;
    int row;
    if (!truncateToInt(double(x) * p * scale - xOffset, &column)
        || !truncateToInt((double(height) + (double(yOffset) - double(y) * p * scale)) + (-1.0), &row))
        return;

    // The block grows right and down from its anchor. It is clipped to columns
    // 1 .. width - 1 and rows 1 .. height - 1 before the loop, so a point never
    // costs more than its visible part; column 0 and row 0 are never written.
    const int left = std::max(column, 1);
    const int right = int(std::min<qint64>(qint64(column) + scale, width));
    const int top = std::max(row, 1);
    const int bottom = int(std::min<qint64>(qint64(row) + scale, height));
    if (left >= right)
        return;
    for (int r = top; r < bottom; ++r) {
        QRgb *line = reinterpret_cast<QRgb *>(image->scanLine(r));
        std::fill(line + left, line + right, colour);
    }
}

void Display::getScreenBounds(int *top, int *bottom, int *left, int *right) const
{
    *top = bound(qint64(height) + yOffset - 1, scale, resolution, 1);
    *bottom = bound(yOffset, scale, resolution, -1);
    *left = bound(xOffset, scale, resolution, -1);
    *right = bound(qint64(width) + xOffset - 1, scale, resolution, 1);
}

float Display::worldX(int column) const
{
    // Blocks grow to the right of their anchor, so the anchor lies below: floor.
    const float s = float(qint64(column) + xOffset) / float(scale);
    return std::floor(s) / floatPowerOfTen(resolution);
}

float Display::worldY(int row) const
{
    // Blocks grow downward from their anchor, so the anchor lies above: ceil.
    const float s = float(qint64(yOffset) + (height - 1) - row) / float(scale);
    return std::ceil(s) / floatPowerOfTen(resolution);
}

float Display::getScreenCenterX() const
{
    return worldX((width - 1) / 2);
}

float Display::getScreenCenterY() const
{
    return worldY((height - 1) / 2);
}

QString pointText(float x, float y)
{
    return QString::number(double(x), 'g', 6) + QLatin1Char(',') + QString::number(double(y), 'g', 6)
         + QLatin1Char('\n');
}
