#include "view/display.h"

#include "base/bitwords.h"
#include "base/hugepages.h"
#include "base/platform.h"
#include "base/saturate.h"
#include "view/visiblerange.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// A power of ten narrowed to float; powers beyond the float range become
// infinity rather than an out-of-range conversion.
float floatPowerOfTen(double p)
{
    return p > double(std::numeric_limits<float>::max()) ? std::numeric_limits<float>::infinity()
                                                          : float(p);
}

// A width x height ARGB32 raster, on huge pages where it takes one or more:
// objects plot all over it, often a column at a time, and each row of a
// raster on small pages is a page of its own, an address translation a
// point. Null where it cannot be allocated.
std::unique_ptr<QImage> newRaster(int width, int height)
{
    const auto bytesPerLine = std::size_t(width) * 4;
    const std::size_t bytes = bytesPerLine * std::size_t(height);
    if (bytes >= HugePageSize && bytes <= std::size_t(std::numeric_limits<int>::max())) {
        if (void *block = allocateHugePages(bytes))
            return std::make_unique<QImage>(static_cast<uchar *>(block), width, height, qsizetype(bytesPerLine),
                                            QImage::Format_ARGB32, std::free, block);
    }
    return std::make_unique<QImage>(width, height, QImage::Format_ARGB32);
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
    image = newRaster(this->width, this->height);
    // The new pixels may well sit where the old ones were; a pass that resizes
    // its display plots the rest of it with the checks.
    pixels = nullptr;
    pass = nullptr;
    // A raster too large to allocate comes back null; treat it as an empty one
    // so that plotting never writes through a missing scan line. (A raster
    // with no pixels is null too, and keeps the size it was given.)
    if (image->isNull() && this->width > 0 && this->height > 0) {
        this->width = 0;
        this->height = 0;
    }
    image->fill(0xFFFFFFFFu);
}

Display::Pass::Pass(Display *display)
    : display(display)
{
    uchar *const pixels = display->writablePixels();
    target = {display->snapshot(), display->scale == 1, pixels, display->stride};
    // The image code that ran before may have left the vector registers
    // slow for the plotting.
    clearUpperVectorHalves();
    display->pass = this;
}

Display::Pass::~Pass()
{
    if (display->pass == this) {
        writeHeldBlock();
        display->pass = nullptr;
    }
}

void Display::fill(int colour)
{
    writeHeldBlock();
    image->fill(uint(colour));
}

void Display::Pass::holdAnotherBlock(double column, double row, QRgb colour)
{
    int left;
    int top;
    if (!truncateToInt(column, &left) || !truncateToInt(row, &top))
        return;
    // A block that misses the raster writes nothing, wherever it comes.
    const ViewSnapshot &view = target.view;
    if (double(left) + view.scale <= 1.0 || left >= view.width || double(top) + view.scale <= 1.0 || top >= view.height)
        return;
    // (A block of the run's colour that extends it was taken inline.) A
    // block over the one block held covers all of it.
    if (held.any && top == held.top && held.first == held.last && left == held.first) {
        held.colour = colour;
        return;
    }
    writeHeldBlock();
    held = {true, left, left, top, colour};
}

void Display::Pass::writeHeldBlock()
{
    if (held.any)
        fillRun(target, held.first, held.last, held.top, held.colour);
    held.any = false;
}

void Display::writeHeldBlock()
{
    if (pass)
        pass->writeHeldBlock();
}

void Display::plotBlock(const Target &target, double column, double row, QRgb colour)
{
    int left;
    int top;
    if (truncateToInt(column, &left) && truncateToInt(row, &top))
        fillRun(target, left, left, top, colour);
}

void Display::fillRun(const Target &target, int first, int last, int top, QRgb colour)
{
    const ViewSnapshot &view = target.view;
    // Each block grows right and down from its anchor. The run is clipped to
    // columns 1 .. width - 1 and rows 1 .. height - 1 before the loop, so a
    // point never costs more than its visible part; column 0 and row 0 are
    // never written.
    const qint64 scale = qint64(view.scale);
    int left = first;
    const int right = int(std::min<qint64>(qint64(last) + scale, qint64(view.width)));
    const int bottom = int(std::min<qint64>(qint64(top) + scale, qint64(view.height)));
    left = std::max(left, 1);
    top = std::max(top, 1);
    if (left >= right || top >= bottom)
        return;
    uchar *line = target.pixels + qsizetype(top) * target.stride;
    for (int r = top; r < bottom; ++r, line += target.stride)
        std::fill(reinterpret_cast<QRgb *>(line) + left, reinterpret_cast<QRgb *>(line) + right, colour);
}

void Display::plotClippedPixelWord(const Target &target, QRgb *line, qint64 first, quint64 bits, QRgb colour)
{
    const qint64 lowest = std::max<qint64>(0, 1 - first);
    const qint64 highest = std::min<qint64>(63, qint64(target.view.width) - 1 - first);
    if (lowest > highest)
        return;
    bits &= (~quint64(0) << lowest) & (~quint64(0) >> (63 - highest));
    visitSetBits(bits, 64, [&](int k) { line[first + k] = colour; });
}

void Display::blendPixelWord(QRgb *pixels, quint64 bits, QRgb colour)
{
    // Four pixels at a time: each lane keeps its pixel or takes the colour
    // as its bit says, in the vector unit where there is one.
    using Lanes = quint32 __attribute__((vector_size(16)));
    const Lanes laneBits = {1, 2, 4, 8};
    const Lanes colours = Lanes{} + colour;
    for (int k = 0; k < 64; k += 4) {
        const Lanes nibble = laneBits & quint32(bits >> k);
        const auto set = Lanes(nibble == laneBits);
        Lanes lanes;
        std::memcpy(&lanes, pixels + k, sizeof lanes);
        lanes = (lanes & ~set) | (colours & set);
        std::memcpy(pixels + k, &lanes, sizeof lanes);
    }
}

const Display::ViewDerived &Display::deriveView() const
{
    const ViewSnapshot view = snapshot();
    cache = {viewKey(), screenBounds(view), visibleWholeYs(view), visibleXs(view), visibleYs(view)};
    return cache;
}

float Display::worldX(int column) const
{
    // Blocks grow to the right of their anchor, so the anchor lies below: floor.
    const float s = float(qint64(column) + xOffset) / float(scale);
    return std::floor(s) / floatPowerOfTen(powerOfTen());
}

float Display::worldY(int row) const
{
    // Blocks grow downward from their anchor, so the anchor lies above: ceil.
    const float s = float(qint64(yOffset) + (height - 1) - row) / float(scale);
    return std::ceil(s) / floatPowerOfTen(powerOfTen());
}

float Display::getScreenCenterX() const
{
    return worldX((width - 1) / 2);
}

float Display::getScreenCenterY() const
{
    return worldY((height - 1) / 2);
}
