#include "view/visiblerange.h"

#include "base/bisection.h"
#include "base/floatkey.h"
#include "base/saturate.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace {

// One side of the view's bounds: the scaled pixel count divided by the scale
// (toward zero), taken down to the world grid, with a margin of one.
int bound(qint64 scaledPixels, int scale, double p, int margin)
{
    // The quotient is at most 2^32 in size and p at least 1 for the views
    // the keys reach, so the margin is added in 64 bits and clamped once.
    const qint64 quotient = scaledPixels / scale;
    const double world = std::trunc(double(quotient) / p);
    return clampToInt(qint64(qBound(-9e18, world, 9e18)) + margin);
}

// The anchor row or column truncated, with values beyond the int range
// saturated one past its ends, so that the result moves monotonically with
// the coordinate.
qint64 saturated(double anchor)
{
    if (std::isnan(anchor)) // 0 * infinity: a power of ten beyond double, where nothing is drawn
        return qint64(INT_MAX) + 1;
    return qBound(qint64(INT_MIN) - 1, qint64(std::trunc(std::max(std::min(anchor, 4e9), -4e9))), qint64(INT_MAX) + 1);
}

qint64 anchorRowSaturated(double y, const ViewSnapshot &view)
{
    return saturated(anchorRow(y, view));
}

qint64 anchorColumnSaturated(double x, const ViewSnapshot &view)
{
    return saturated(anchorColumn(x, view));
}

// The key of the lowest float the predicate holds for, or the key one past
// the highest float when there is none; the predicate must hold from some
// float on.
template <typename Predicate>
qint64 firstFloatKeyWhere(Predicate predicate)
{
    return firstWhere(LowestFloatKey, qint64(HighestFloatKey) + 1,
                      [&](qint64 key) { return predicate(floatOfKey(quint32(key))); });
}

// The lowest float the predicate holds for, and the highest it does not; a
// NaN where there is none.
template <typename Predicate>
float lowestFloatWhere(Predicate predicate)
{
    return floatOfKey(quint32(firstFloatKeyWhere(predicate)));
}

template <typename Predicate>
float highestFloatBefore(Predicate predicate)
{
    return floatOfKey(quint32(firstFloatKeyWhere(predicate) - 1));
}

// The anchors of the blocks that reach column 1 or row 1 begin here: a
// block grows right and down from its anchor.
qint64 firstAnchor(const ViewSnapshot &view)
{
    return 2 - qint64(view.scale);
}

// Whether the view has a written column and row at all.
bool written(const ViewSnapshot &view)
{
    return view.width > 1.0 && view.height > 1.0;
}

} // namespace

ScreenBounds screenBounds(const ViewSnapshot &view)
{
    const auto scale = int(view.scale);
    const auto xOffset = qint64(view.xOffset);
    const auto yOffset = qint64(view.yOffset);
    return {bound(qint64(view.height) + yOffset - 1, scale, view.power, 1),
            bound(yOffset, scale, view.power, -1),
            bound(xOffset, scale, view.power, -1),
            bound(qint64(view.width) + xOffset - 1, scale, view.power, 1)};
}

ValueRange<qint64> visibleWholeYs(const ViewSnapshot &view)
{
    // The anchor row falls as y grows, so the visible y form one interval.
    // Its ends are found by bisection over all of qint64: the lowest y whose
    // anchor lies at or above the bottom row, and the lowest y whose block
    // ends above row 1.
    const auto firstWhereRow = [&](auto predicate) {
        return firstWhere(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                          [&](qint64 y) { return predicate(anchorRowSaturated(double(float(y)), view)); });
    };
    const auto height = qint64(view.height);
    const auto scale = qint64(view.scale);
    const qint64 low = firstWhereRow([&](qint64 row) { return row <= height - 1; });
    const qint64 pastHigh = firstWhereRow([&](qint64 row) { return row + scale - 1 < 1; });
    return {low, pastHigh - 1};
}

// A block is drawn where it reaches columns 1 .. width - 1 and rows
// 1 .. height - 1: its anchor lies in 2 - scale .. width - 1 and
// 2 - scale .. height - 1. The anchor column rises with x and the anchor
// row falls with y, so the visible floats of each form one interval.
ValueRange<float> visibleXs(const ViewSnapshot &view)
{
    if (!written(view))
        return ValueRange<float>::none();
    const auto width = qint64(view.width);
    return {lowestFloatWhere([&](float x) { return anchorColumnSaturated(x, view) >= firstAnchor(view); }),
            highestFloatBefore([&](float x) { return anchorColumnSaturated(x, view) > width - 1; })};
}

ValueRange<float> visibleYs(const ViewSnapshot &view)
{
    if (!written(view))
        return ValueRange<float>::none();
    const auto height = qint64(view.height);
    return {lowestFloatWhere([&](float y) { return anchorRowSaturated(y, view) <= height - 1; }),
            highestFloatBefore([&](float y) { return anchorRowSaturated(y, view) < firstAnchor(view); })};
}
