#ifndef TESTVIEW_H
#define TESTVIEW_H

// What the tests share about views: a view of the canvas as one value (the
// raster size and the view fields of a Display) that QCOMPARE can compare and
// print, the screen bounds as one value, and a display set up at a view.

#include "testraster.h"
#include "view/display.h"

#include <QMetaType>
#include <QString>
#include <QTest>

#include <memory>

struct View
{
    int width;
    int height;
    int scale;
    int resolution;
    int xOffset;
    int yOffset;

    bool operator==(const View &other) const
    {
        return width == other.width && height == other.height && scale == other.scale
            && resolution == other.resolution && xOffset == other.xOffset && yOffset == other.yOffset;
    }
    bool operator!=(const View &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(View)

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

// What QCOMPARE prints for a view that differs.
inline char *toString(const View &view)
{
    return QTest::toString(describe(view));
}

// The view fields only; the raster keeps its size.
inline void setViewFields(Display *display, const View &view)
{
    display->scale = view.scale;
    display->resolution = view.resolution;
    display->xOffset = view.xOffset;
    display->yOffset = view.yOffset;
}

// The view a display is at: its raster size and its view fields.
inline View viewOf(const Display &display)
{
    return View{display.width, display.height, display.scale, display.resolution, display.xOffset, display.yOffset};
}

// A raster of the view's size at the view, cleared to black.
inline std::unique_ptr<Display> blackDisplay(const View &view)
{
    auto display = std::make_unique<Display>(view.width, view.height);
    setViewFields(display.get(), view);
    display->fill(int(Black));
    return display;
}

// The whole world coordinates just outside the view on each side, as
// Display::getScreenBounds gives them.
struct Bounds
{
    int top;
    int bottom;
    int left;
    int right;

    bool operator==(const Bounds &other) const
    {
        return top == other.top && bottom == other.bottom && left == other.left && right == other.right;
    }
    bool operator!=(const Bounds &other) const { return !(*this == other); }
};

inline QString describe(const Bounds &bounds)
{
    return QStringLiteral("top %1, bottom %2, left %3, right %4")
        .arg(bounds.top)
        .arg(bounds.bottom)
        .arg(bounds.left)
        .arg(bounds.right);
}

// What QCOMPARE prints for bounds that differ.
inline char *toString(const Bounds &bounds)
{
    return QTest::toString(describe(bounds));
}

inline Bounds boundsOf(const Display &display)
{
    Bounds bounds{};
    display.getScreenBounds(&bounds.top, &bounds.bottom, &bounds.left, &bounds.right);
    return bounds;
}

#endif // TESTVIEW_H
