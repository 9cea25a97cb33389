#ifndef DISPLAY_H
#define DISPLAY_H

#include "base/bitwords.h"
#include "view/viewmapping.h"
#include "view/visiblerange.h"

#include <QImage>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

// The view state and the raster in one: maps world points to pixel blocks and
// writes them straight into an ARGB32 image.
class Display
{
public:
    // A raster of width x height pixels, filled white, at the initial view.
    Display(int width, int height);
    Display(const Display &) = delete;
    Display &operator=(const Display &) = delete;

    // Replaces the raster by a fresh white one of the new size; the view is kept.
    void resize(int width, int height);
    // Sets every pixel to the ARGB word colour.
    void fill(int colour);
    // Plots the world point as an opaque white scale x scale block.
    void setPoint(float x, float y);
    // Plots the world point in the colour (r, g, b), each reduced to its low 8 bits.
    void setPoint(float x, float y, int r, int g, int b);
    // Plots in white, or in the colour (r, g, b), every point that
    // points(plot) hands to plot(x, y), as that many setPoint calls would.
    // Within a pass plot keeps the pass's target to itself, where the
    // compiler can hold it in registers: points must do nothing to the
    // display but hand it points.
    template <typename Points>
    void setPoints(Points points);
    template <typename Points>
    void setPoints(Points points, int r, int g, int b);
    // Plots in white every word of blocks that words(word) hands to
    // word(row, first, bits): the blocks anchored in raster row `row` at
    // column first + k for each bit k that is set in bits, as setPoint calls
    // for points with those anchors would. At scale 1 each is a store, or a
    // masked write of the word's 64 pixels where many bits are set; larger
    // blocks side by side, across words too, are filled as one rectangle.
    // The words of a row come in the order of their columns. The same rule
    // as for setPoints holds for words.
    template <typename Words>
    void setBlockWords(Words words);
    // Whole world coordinates lying just outside the view on each side.
    void getScreenBounds(int *top, int *bottom, int *left, int *right) const;
    // World x of the centre pixel's block.
    float getScreenCenterX() const;
    // World y of the centre pixel's block.
    float getScreenCenterY() const;
    // World x of the block that covers the given raster column.
    float worldX(int column) const;
    // World y of the block that covers the given raster row.
    float worldY(int row) const;
    // The lowest and highest whole world y whose block reaches a row that
    // setPoint writes; false when no y does. Lets objects skip points that
    // would land above or below the raster.
    bool visibleYRange(qint64 *lowest, qint64 *highest) const;
    // The lowest and highest float x, and the lowest and highest float y,
    // whose block reaches a column or a row that setPoint writes; false when
    // none does. A point is drawn exactly when its x and its y lie in them,
    // so objects with coordinates of any kind can skip points by comparing.
    bool visibleXRange(float *lowest, float *highest) const;
    bool visibleYRange(float *lowest, float *highest) const;
    // The current view, for the world-to-pixel rule.
    ViewSnapshot snapshot() const;

    // A render pass, while it lasts. Between two setPoint calls the image
    // may have been shared or replaced, so each call asks the image whether
    // its pixels are still where they were and unshared, which costs about as
    // much as the plotting itself. Within a pass the objects only plot: they
    // change no field, and nothing copies, replaces or paints on the image.
    // So the pass takes the pixels and the view once, when it begins, and
    // every setPoint writes through them. A resize drops the pass: what is
    // plotted after it goes through the checks again.
    //
    // Blocks larger than a pixel are held back: a block is dropped unwritten
    // when the next one has the same anchor, since that one covers exactly
    // its pixels, so the many curves that meet in one point fill its block
    // once, however large it is. Blocks of one colour side by side in a row,
    // their anchors one column apart, are held as one run and written as the
    // rectangle they cover, so that dense points fill each pixel about once
    // rather than scale times. The raster is complete when the pass ends.
    class Pass;

    std::unique_ptr<QImage> image;
    int scale = 1;
    int resolution = 0;
    int width;
    int height;
    int xOffset = 0;
    int yOffset = 0;

private:
    // Where a point goes: through a view into pixels, as single pixels when
    // the scale is 1. onePixel says so once for the pass, so that each point
    // tests a flag rather than compares a double.
    struct Target
    {
        ViewSnapshot view;
        bool onePixel;
        uchar *pixels;
        qsizetype stride;
    };
    // Plots through the target: a single pixel at scale 1, else a block
    // clipped to the raster.
    // The opaque colour of the low 8 bits of r, g and b.
    static QRgb colourOf(int r, int g, int b);
    template <typename Points>
    void plotEach(Points &points, QRgb colour);
    static void plot(const Target &target, double x, double y, QRgb colour);
    static void plotPixel(const Target &target, double x, double y, QRgb colour);
    static void plotBlock(const Target &target, double column, double row, QRgb colour);
    // The blocks anchored in row top from column first to column last.
    static void fillRun(const Target &target, int first, int last, int top, QRgb colour);
    // The one-pixel blocks of a word: pixels[k] for each bit k set in bits,
    // a store for each of its first few bits and the rest blended in whole.
    static void plotPixelWord(QRgb *pixels, quint64 bits, QRgb colour);
    // Those of a word at the raster's edges, from column first of the line:
    // the columns outside 1 .. width - 1 are left out.
    static void plotClippedPixelWord(const Target &target, QRgb *line, qint64 first, quint64 bits, QRgb colour);
    // Rewrites the 64 pixels, each with the colour where its bit is set.
    static void blendPixelWord(QRgb *pixels, quint64 bits, QRgb colour);
    void plot(float x, float y, QRgb colour);
    // The target outside a pass: the view and the pixels as they are now.
    Target directTarget();
    // Writes the run the pass under way holds back, if any.
    void writeHeldBlock();
    // The raster's first scan line, detached from any copy of the image.
    uchar *writablePixels();
    void allocate(int width, int height);

    // The pass under way, or null.
    Pass *pass = nullptr;
    // The raster's pixels, as last taken from the image outside a pass;
    // writablePixels() takes them again when the image has been replaced or
    // shared since.
    uchar *pixels = nullptr;
    qsizetype stride = 0;

    // ---- Caches of values derived from the view ----
    // The fields are public and may change between any two calls, so each
    // cache compares what it was computed for every time it is read.

    // 10^resolution in double.
    double powerOfTen() const;
    mutable int powerResolution = 0;
    mutable double power = 1.0;

    // The screen bounds and the visible rows: every object asks for them on
    // every pass, and they cost divisions and bisections.
    struct ViewKey
    {
        int resolution;
        int scale;
        int xOffset;
        int yOffset;
        int width;
        int height;
        bool operator==(const ViewKey &other) const
        {
            return resolution == other.resolution && scale == other.scale && xOffset == other.xOffset
                && yOffset == other.yOffset && width == other.width && height == other.height;
        }
    };
    struct ViewDerived
    {
        ViewKey view;
        ScreenBounds bounds;
        ValueRange<qint64> wholeYs;
        ValueRange<float> xs;
        ValueRange<float> ys;
    };
    ViewKey viewKey() const { return {resolution, scale, xOffset, yOffset, width, height}; }
    const ViewDerived &derived() const;
    // Computes the derived values of the current view into the cache.
    const ViewDerived &deriveView() const;
    // A width of -1 matches no view.
    mutable ViewDerived cache = {{0, 0, 0, 0, -1, 0},
                                 {0, 0, 0, 0},
                                 ValueRange<qint64>::none(),
                                 ValueRange<float>::none(),
                                 ValueRange<float>::none()};
};

class Display::Pass
{
public:
    explicit Pass(Display *display);
    ~Pass();
    Pass(const Pass &) = delete;
    Pass &operator=(const Pass &) = delete;

private:
    friend class Display;
    // Holds the block back: adds it to the run held, or writes the run
    // unless the new block covers it, and holds the block. The common case,
    // a block that extends the run, is decided inline.
    void holdBlock(double column, double row, QRgb colour);
    void holdAnotherBlock(double column, double row, QRgb colour);
    void writeHeldBlock();

    Display *display;
    // The view and the pixels, taken when the pass began.
    Target target;
    // The run of blocks held back: their anchors, in row top from column
    // first to column last.
    struct HeldRun
    {
        bool any;
        int first;
        int last;
        int top;
        QRgb colour;
    };
    HeldRun held = {false, 0, 0, 0, 0};
};

// ---- Inline definitions: plotting runs a thousand times a pass ----

inline void Display::setPoint(float x, float y)
{
    plot(x, y, 0xFFFFFFFFu);
}

inline void Display::setPoint(float x, float y, int r, int g, int b)
{
    plot(x, y, colourOf(r, g, b));
}

template <typename Points>
inline void Display::setPoints(Points points)
{
    plotEach(points, 0xFFFFFFFFu);
}

template <typename Points>
inline void Display::setPoints(Points points, int r, int g, int b)
{
    plotEach(points, colourOf(r, g, b));
}

template <typename Points>
inline void Display::plotEach(Points &points, QRgb colour)
{
    if (!pass) {
        points([this, colour](float x, float y) { plot(x, y, colour); });
        return;
    }
    Pass *const under = pass;
    const Target target = under->target;
    if (target.onePixel) {
        points([target, colour](float x, float y) { plotPixel(target, double(x), double(y), colour); });
    } else {
        points([under, target, colour](float x, float y) {
            under->holdBlock(anchorColumn(double(x), target.view), anchorRow(double(y), target.view), colour);
        });
    }
    // The copy is only right while the pass's target stays as it was.
    Q_ASSERT(pass == under && pass->target.pixels == target.pixels);
}

template <typename Words>
inline void Display::setBlockWords(Words words)
{
    // What is held back was plotted before the words.
    writeHeldBlock();
    const Target target = pass ? pass->target : directTarget();
    constexpr QRgb White = 0xFFFFFFFFu;
    if (target.onePixel) {
        // Only columns 1 .. width - 1 of rows 1 .. height - 1 are written.
        const int rows = int(target.view.height);
        const qint64 lastWholeWord = qint64(target.view.width) - 64;
        words([&target, rows, lastWholeWord](int row, qint64 first, quint64 bits) {
            if (row < 1 || row >= rows)
                return;
            QRgb *const line = reinterpret_cast<QRgb *>(target.pixels + qsizetype(row) * target.stride);
            if (first >= 1 && first <= lastWholeWord)
                plotPixelWord(line + first, bits, White);
            else
                plotClippedPixelWord(target, line, first, bits, White);
        });
        return;
    }
    // The run of set bits open at the end of the last word, which the next
    // word of its row may carry on.
    bool open = false;
    int runRow = 0;
    qint64 runFirst = 0;
    qint64 runEnd = 0;
    const auto writeRun = [&] {
        // A run that begins past the int range lies past the raster.
        if (open && runFirst <= INT_MAX)
            fillRun(target, int(runFirst), int(std::min<qint64>(runEnd - 1, INT_MAX)), runRow, White);
        open = false;
    };
    words([&](int row, qint64 first, quint64 bits) {
        visitSetRuns(bits, [&](int from, int length) {
            const qint64 begin = first + from;
            if (open && row == runRow && begin == runEnd) {
                runEnd = begin + length;
            } else {
                writeRun();
                open = true;
                runRow = row;
                runFirst = begin;
                runEnd = begin + length;
            }
        });
    });
    writeRun();
}

inline QRgb Display::colourOf(int r, int g, int b)
{
    return 0xFF000000u | (uint(r & 0xFF) << 16) | (uint(g & 0xFF) << 8) | uint(b & 0xFF);
}

inline double Display::powerOfTen() const
{
    if (resolution != powerResolution) {
        powerResolution = resolution;
        power = std::pow(10.0, double(resolution));
    }
    return power;
}

inline ViewSnapshot Display::snapshot() const
{
    return {powerOfTen(), double(scale), double(xOffset), double(yOffset), double(width), double(height)};
}

inline uchar *Display::writablePixels()
{
    // scanLine() would check for sharing on every row of every block; the
    // pointer is taken once and checked with two calls.
    if (image->constBits() != pixels || !image->isDetached()) {
        pixels = image->bits();
        stride = image->bytesPerLine();
    }
    return pixels;
}

inline const Display::ViewDerived &Display::derived() const
{
    return cache.view == viewKey() ? cache : deriveView();
}

inline void Display::getScreenBounds(int *top, int *bottom, int *left, int *right) const
{
    const ScreenBounds &bounds = derived().bounds;
    *top = bounds.top;
    *bottom = bounds.bottom;
    *left = bounds.left;
    *right = bounds.right;
}

inline bool Display::visibleYRange(qint64 *lowest, qint64 *highest) const
{
    const ValueRange<qint64> &ys = derived().wholeYs;
    *lowest = ys.lowest;
    *highest = ys.highest;
    return ys.any();
}

inline bool Display::visibleXRange(float *lowest, float *highest) const
{
    const ValueRange<float> &xs = derived().xs;
    *lowest = xs.lowest;
    *highest = xs.highest;
    return xs.any();
}

inline bool Display::visibleYRange(float *lowest, float *highest) const
{
    const ValueRange<float> &ys = derived().ys;
    *lowest = ys.lowest;
    *highest = ys.highest;
    return ys.any();
}

inline void Display::plot(float x, float y, QRgb colour)
{
    if (pass) {
        const Target &target = pass->target;
        if (target.onePixel)
            plot(target, double(x), double(y), colour);
        else
            pass->holdBlock(anchorColumn(double(x), target.view), anchorRow(double(y), target.view), colour);
        return;
    }
    plot(directTarget(), double(x), double(y), colour);
}

inline Display::Target Display::directTarget()
{
    // The pixels first: taking them may set the stride.
    uchar *const line = writablePixels();
    return {snapshot(), scale == 1, line, stride};
}

inline void Display::Pass::holdBlock(double column, double row, QRgb colour)
{
    // A block of the run's colour within the run or one past its end adds
    // no pixel the run does not cover, once the run takes it in: an anchor
    // in the run's row from its first column to one past its last.
    if (held.any && colour == held.colour && row > double(held.top) - 1.0 && row < double(held.top) + 1.0
        && column > double(held.first) - 1.0 && column < double(held.last) + 2.0) {
        const auto left = qint64(column);
        if (qint64(row) == held.top && left >= held.first && left <= qint64(held.last) + 1 && left <= INT_MAX) {
            held.last = std::max(held.last, int(left));
            return;
        }
    }
    holdAnotherBlock(column, row, colour);
}

// The usual one-pixel block is mapped, tested and stored here, where the
// caller's loop sees it.
inline void Display::plot(const Target &target, double x, double y, QRgb colour)
{
    if (target.onePixel)
        plotPixel(target, x, y, colour);
    else
        plotBlock(target, anchorColumn(x, target.view), anchorRow(y, target.view), colour);
}

inline void Display::plotPixel(const Target &target, double x, double y, QRgb colour)
{
    const ViewSnapshot &view = target.view;
    const double column = anchorColumn<true>(x, view);
    const double row = anchorRow<true>(y, view);
    // Truncated toward zero, the pixel lies in columns 1 .. width - 1 and rows
    // 1 .. height - 1 exactly when these hold; NaN fails them.
    if (column >= 1.0 && column < view.width && row >= 1.0 && row < view.height)
        reinterpret_cast<QRgb *>(target.pixels + qsizetype(row) * target.stride)[qsizetype(column)] = colour;
}

inline void Display::plotPixelWord(QRgb *pixels, quint64 bits, QRgb colour)
{
    // A word with only a few bits set costs a store for each; past those,
    // the rest of it is cheaper blended in whole.
    constexpr int FewBits = 8;
    const quint64 rest = visitSetBits(bits, FewBits, [&](int k) { pixels[k] = colour; });
    if (rest != 0)
        blendPixelWord(pixels, rest, colour);
}

#endif // DISPLAY_H
