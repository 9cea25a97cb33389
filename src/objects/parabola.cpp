#include "objects/parabola.h"

#include "view/display.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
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

// The same, searched outward from a guess in steps that double, so that a
// good guess costs two or three evaluations and a bad one a bisection.
template <typename Predicate>
qint64 firstWhereNear(qint64 low, qint64 high, double guess, Predicate predicate)
{
    const qint64 start = std::isfinite(guess) ? qint64(qBound(double(low), std::floor(guess), double(high) + 1)) : low;
    if (start <= high && predicate(start)) {
        qint64 known = start; // the predicate holds here
        for (qint64 step = 1;; step *= 2) {
            const qint64 probe = known - step;
            if (probe < low)
                return firstWhere(low, known - 1, predicate);
            if (!predicate(probe))
                return firstWhere(probe + 1, known - 1, predicate);
            known = probe;
        }
    }
    qint64 known = start; // the predicate fails below here
    for (qint64 step = 1;; step *= 2) {
        const qint64 probe = known + step;
        if (probe > high)
            return firstWhere(known + 1, high, predicate);
        if (predicate(probe))
            return firstWhere(known + 1, probe - 1, predicate);
        known = probe;
    }
}

// Where a x^2 + b x + c crosses the level, estimated in double on the side of
// the apex given by rising; NaN when it does not cross.
double crossing(const Parabola &curve, double level, bool rising)
{
    const double a = curve.a;
    const double b = curve.b;
    const double c = curve.c - level;
    if (a == 0)
        return -c / b;
    const double root = std::sqrt(b * b - 4 * a * c);
    // Left of the apex a rising curve opens downward and a falling one upward.
    const bool leftOfApex = rising == (a < 0);
    return (-b + (leftOfApex == (a > 0) ? -root : root)) / (2 * a);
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
    // whose value lies in [lowest, highest] form one run. Its ends are where
    // the curve crosses those levels, estimated in floating point and then
    // settled exactly.
    const auto plotRun = [&](qint64 from, qint64 to, bool rising) {
        if (from > to)
            return;
        const Wide low = lowest;
        const Wide high = highest;
        const auto entered = [&](qint64 x) { return rising ? valueAt(*this, x) >= low : valueAt(*this, x) <= high; };
        const auto left = [&](qint64 x) { return rising ? valueAt(*this, x) > high : valueAt(*this, x) < low; };
        const double lowLevel = double(lowest) - 0.5;
        const double highLevel = double(highest) + 0.5;
        const qint64 start = firstWhereNear(from, to, crossing(*this, rising ? lowLevel : highLevel, rising), entered);
        const qint64 end = firstWhereNear(start, to, crossing(*this, rising ? highLevel : lowLevel, rising), left);
        for (qint64 x = start; x < end; ++x)
            display->setPoint(float(x), float(qint64(valueAt(*this, x))), red, green, blue);
    };

    if (a == 0) {
        plotRun(first, last, b >= 0);
        return;
    }
    // The step y(x + 1) - y(x) = a (2x + 1) + b changes sign once, at the apex.
    const double apexGuess = -double(b) / (2.0 * a) - 0.5;
    const qint64 apex = std::min(last, firstWhereNear(first, last, apexGuess, [&](qint64 x) {
        const Wide step = Wide(a) * (2 * Wide(x) + 1) + b;
        return a < 0 ? step <= 0 : step >= 0;
    }));
    plotRun(first, apex, a < 0);
    plotRun(apex + 1, last, a > 0);
}
