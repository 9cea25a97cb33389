#ifndef DISPLAY_H
#define DISPLAY_H

#include <QImage>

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

    // A render pass, while it lasts. Between two setPoint calls the image
    // may have been shared or replaced, so each call asks the image whether
    // its pixels are still where they were and unshared, which costs about as
    // much as the plotting itself. Within a pass the objects only plot: they
    // change no field, and nothing copies, replaces or paints on the image.
    // So the pixels are taken once, when the pass begins, and every setPoint
    // writes through them; at scale 1 the view is taken in double as well.
    class Pass
    {
    public:
        explicit Pass(Display *display);
        ~Pass();
        Pass(const Pass &) = delete;
        Pass &operator=(const Pass &) = delete;

    private:
        Display *display;
    };

    std::unique_ptr<QImage> image;
    int scale = 1;
    int resolution = 0;
    int width;
    int height;
    int xOffset = 0;
    int yOffset = 0;

private:
    void plot(float x, float y, QRgb colour);
    // The general case of plot: a block of any scale, clipped to the raster.
    void plotBlock(double column, double row, QRgb colour);
    // The raster's first scan line, detached from any copy of the image.
    uchar *writablePixels();
    void allocate(int width, int height);
    // 10^resolution in double, recomputed only when the resolution has changed.
    double powerOfTen() const;
    // Where the block of world y is anchored, before truncation to a row.
    double anchorRow(double y, double p) const { return (double(height) + (double(yOffset) - y * p * scale)) + (-1.0); }
    qint64 anchorRowSaturated(double y, double p) const;

    mutable int powerResolution = 0;
    mutable double power = 1.0;
    // The raster's pixels, as last taken from the image; writablePixels()
    // takes them again when the image has been replaced or shared since,
    // unless a pass holds them.
    uchar *pixels = nullptr;
    qsizetype stride = 0;
    bool pixelsHeld = false;
    // The view of a pass, in double for the one-pixel mapping; valid while a
    // pass at scale 1 lasts.
    struct HeldView
    {
        bool valid;
        double power;
        double xOffset;
        double yOffset;
        double width;
        double height;
    };
    HeldView heldView = {false, 1.0, 0.0, 0.0, 0.0, 0.0};

    // The screen bounds and the visible rows of the view they were last
    // computed for: every object asks for them on every pass, and they cost
    // divisions and bisections. The fields are public and may change between
    // any two calls, so the view is compared each time.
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
        int top;
        int bottom;
        int left;
        int right;
        bool anyRow;
        qint64 lowest;
        qint64 highest;
    };
    ViewKey viewKey() const { return {resolution, scale, xOffset, yOffset, width, height}; }
    const ViewDerived &derived() const;
    // Computes the derived values of the current view into the cache.
    const ViewDerived &deriveView() const;
    // A width of -1 matches no view.
    mutable ViewDerived cache = {{0, 0, 0, 0, -1, 0}, 0, 0, 0, 0, false, 0, 0};
};

inline void Display::setPoint(float x, float y)
{
    plot(x, y, 0xFFFFFFFFu);
}

inline void Display::setPoint(float x, float y, int r, int g, int b)
{
    plot(x, y, 0xFF000000u | (uint(r & 0xFF) << 16) | (uint(g & 0xFF) << 8) | uint(b & 0xFF));
}

inline double Display::powerOfTen() const
{
    // resolution is a public field that may change between any two calls.
    if (resolution != powerResolution) {
        powerResolution = resolution;
        power = std::pow(10.0, double(resolution));
    }
    return power;
}

inline uchar *Display::writablePixels()
{
    // scanLine() would check for sharing on every row of every block; the
    // pointer is taken once and checked with two calls.
    if (!pixelsHeld && (image->constBits() != pixels || !image->isDetached())) {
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
    const ViewDerived &view = derived();
    *top = view.top;
    *bottom = view.bottom;
    *left = view.left;
    *right = view.right;
}

inline bool Display::visibleYRange(qint64 *lowest, qint64 *highest) const
{
    const ViewDerived &view = derived();
    *lowest = view.lowest;
    *highest = view.highest;
    return view.anyRow;
}

// Points are plotted by the thousand on every pass, so the usual one-pixel
// block is mapped, tested and stored here, where the caller's loop sees it.
inline void Display::plot(float x, float y, QRgb colour)
{
    if (heldView.valid) {
        // The same arithmetic as below, on the pass's copy of the view.
        const double column = double(x) * heldView.power - heldView.xOffset;
        const double row = (heldView.height + (heldView.yOffset - double(y) * heldView.power)) + (-1.0);
        if (column >= 1.0 && column < heldView.width && row >= 1.0 && row < heldView.height)
            reinterpret_cast<QRgb *>(pixels + qsizetype(row) * stride)[qsizetype(column)] = colour;
        return;
    }
    const double p = powerOfTen();
    if (scale != 1) {
        plotBlock(double(x) * p * scale - xOffset, anchorRow(double(y), p), colour);
        return;
    }
    // The products with a scale of 1 are left out: multiplying by 1 is exact.
    const double column = double(x) * p - xOffset;
    const double row = (double(height) + (double(yOffset) - double(y) * p)) + (-1.0);
    // Truncated toward zero, the pixel lies in columns 1 .. width - 1 and rows
    // 1 .. height - 1 exactly when these hold; NaN fails them.
    if (column >= 1.0 && column < double(width) && row >= 1.0 && row < double(height))
        reinterpret_cast<QRgb *>(writablePixels() + qsizetype(row) * stride)[qsizetype(column)] = colour;
}

// A world point as the console reports it: "x,y\n", each coordinate widened
// to double and written in 'g' format with six significant digits.
QString pointText(float x, float y);

#endif // DISPLAY_H
