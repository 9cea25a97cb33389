#include "objects/parabola.h"

#include "view/display.h"

#include <QtGlobal>

#include <limits>

namespace {

using Wide = __int128;

// y = (a x + b) x + c, exact. Values beyond the int range stay where they are
// instead of wrapping back into the view; those beyond 64 bits are not plotted
// at all (they lie far outside any view).
Wide valueAt(const Parabola &curve, qint64 x)
{
    return (Wide(curve.a) * x + curve.b) * x + curve.c;
}

// The first x in [low, high] where the predicate, false before and true from
// there on, holds; high + 1 when it never does.
template <typename Predicate>
qint64 firstWhere(qint64 low, qint64 high, Predicate predicate)
{
    ++high;
    while (low < high) {
        const qint64 middle = low + (high - low) / 2;
        if (predicate(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

} // namespace

Parabola::Parabola(int a, int b, int c, int red, int green, int blue)
    : red(red)
    , green(green)
    , blue(blue)
    , a(a)
    , b(b)
    , c(c)
{
    name += QStringLiteral("Parabola");
}

void Parabola::render(Display *display)
{
    int top;
    int bottom;
    int left;
    int right;
    display->getScreenBounds(&top, &bottom, &left, &right);
    // Every column from left to right, and the left one even when it is not
    // below the right one; but only the columns whose value can land on the
    // raster are computed and plotted.
    qint64 lowest;
    qint64 highest;
    if (!display->visibleYRange(&lowest, &highest))
        return;
    const qint64 first = left;
    const qint64 last = std::max(left, right);

    // y is monotone on either side of the apex, so on each side the columns
    // whose value lies in [lowest, highest] form one run, found by bisection.
    const auto plotRun = [&](qint64 from, qint64 to, bool rising) {
        if (from > to)
            return;
        const auto above = [&](Wide limit) { return [&, limit](qint64 x) { return valueAt(*this, x) > limit; }; };
        const auto below = [&](Wide limit) { return [&, limit](qint64 x) { return valueAt(*this, x) < limit; }; };
        const qint64 start = rising ? firstWhere(from, to, above(Wide(lowest) - 1))
                                    : firstWhere(from, to, below(Wide(highest) + 1));
        const qint64 end = rising ? firstWhere(start, to, above(highest)) : firstWhere(start, to, below(lowest));
        for (qint64 x = start; x < end; ++x)
            display->setPoint(float(x), float(qint64(valueAt(*this, x))), red, green, blue);
    };

    if (a == 0) {
        plotRun(first, last, b >= 0);
        return;
    }
    // The step y(x + 1) - y(x) = a (2x + 1) + b changes sign once, at the apex.
    const qint64 apex = std::min(last, firstWhere(first, last, [&](qint64 x) {
        const Wide step = Wide(a) * (2 * Wide(x) + 1) + b;
        return a < 0 ? step <= 0 : step >= 0;
    }));
    plotRun(first, apex, a < 0);
    plotRun(apex + 1, last, a > 0);
}
