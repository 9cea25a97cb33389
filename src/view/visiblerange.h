#ifndef VISIBLERANGE_H
#define VISIBLERANGE_H

// What a view shows, derived from its mapping alone: the bounds of its
// world and the ranges of coordinates whose blocks reach the raster's
// written part, columns 1 .. width - 1 and rows 1 .. height - 1. They cost
// divisions and bisections, so the display keeps them for its view.

#include "view/viewmapping.h"

#include <QtGlobal>

// The whole world coordinates lying just outside the view on each side.
struct ScreenBounds
{
    int top;
    int bottom;
    int left;
    int right;
};

// The values from lowest to highest; none where lowest is above highest or
// either is NaN.
template <typename T>
struct ValueRange
{
    T lowest;
    T highest;
    bool any() const { return lowest <= highest; }
    static constexpr ValueRange none() { return {T(1), T(0)}; }
};

ScreenBounds screenBounds(const ViewSnapshot &view);
// The whole world y whose block reaches a written row.
ValueRange<qint64> visibleWholeYs(const ViewSnapshot &view);
// The float x, and the float y, whose block reaches a written column, or a
// written row: a point is drawn exactly when its x and its y lie in both.
ValueRange<float> visibleXs(const ViewSnapshot &view);
ValueRange<float> visibleYs(const ViewSnapshot &view);

#endif // VISIBLERANGE_H
