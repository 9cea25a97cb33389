#include "objects/parabola.h"

#include "view/display.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Wide = __int128;

// (a x + b) x + c, exact for coefficients of int size and columns within one
// of the int range: a x + b then stays below 2^63 in size, and only the
// second product needs 128 bits.
Wide valueAt(qint64 a, qint64 b, qint64 c, qint64 x)
{
    return Wide(a * x + b) * x + c;
}

// The first x in [low, high] where the predicate, false before and true from
// there on, holds; high + 1 when it never does.
template <typename Predicate>
qint64 firstWhere(qint64 low, qint64 high, Predicate holds)
{
    ++high;
    while (low < high) {
        const qint64 middle = low + (high - low) / 2;
        if (holds(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

// The same, for a guess that is usually right: two evaluations confirm it,
// and only a wrong guess is searched outward from in steps that double.
template <typename Predicate>
qint64 firstWhereNear(qint64 low, qint64 high, double guess, Predicate holds)
{
    if (low > high)
        return low;
    const qint64 start = std::isnan(guess) ? low : qint64(qBound(double(low), std::ceil(guess), double(high)));
    // Both evaluated at once: whether the guess is right, not how, is what
    // the branch depends on.
    const bool here = holds(start);
    const bool before = (start > low) & holds(start - 1);
    if (here & !before)
        return start;
    qint64 known = start;
    if (here) {
        for (qint64 step = 1;; step *= 2) {
            const qint64 probe = known - step;
            if (probe < low)
                return firstWhere(low, known - 1, holds);
            if (!holds(probe))
                return firstWhere(probe + 1, known - 1, holds);
            known = probe;
        }
    }
    for (qint64 step = 1;; step *= 2) {
        const qint64 probe = known + step;
        if (probe > high)
            return firstWhere(known + 1, high, holds);
        if (holds(probe))
            return firstWhere(known + 1, probe - 1, holds);
        known = probe;
    }
}

// The curve as sign * (a x^2 + b x + c) with a <= 0, and b >= 0 when a is 0:
// a curve opening upward, or a falling line, is taken with its coefficients
// negated. The values then rise up to the apex and fall after it, and one set
// of searches serves every shape.
struct Cap
{
    explicit Cap(const Parabola &curve)
        : sign(curve.a > 0 || (curve.a == 0 && curve.b < 0) ? -1 : 1)
        , a(sign * qint64(curve.a))
        , b(sign * qint64(curve.b))
        , c(sign * qint64(curve.c))
    {
    }

    Wide at(qint64 x) const { return valueAt(a, b, c, x); }

    int sign;
    qint64 a;
    qint64 b;
    qint64 c;
};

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

QList<DisplayObject *> parabolaFamily(int count)
{
    QList<DisplayObject *> family;
    family.reserve(count);
    for (int i = 1; i <= count; ++i) {
        const bool odd = i % 2 != 0;
        family.append(new Parabola(-1, i, 0, odd ? 255 : 0, 0, odd ? 0 : 255));
    }
    return family;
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
    // raster are computed and plotted. Values are exact: beyond the int range
    // they do not wrap back into the view.
    qint64 lowest;
    qint64 highest;
    if (!display->visibleYRange(&lowest, &highest))
        return;
    const qint64 first = left;
    const qint64 last = std::max(left, right);

    const Cap cap(*this);
    // The visible values, as the cap sees them. The highest visible value is
    // below the qint64 maximum and the lowest is kept above its minimum, so
    // both can be negated.
    lowest = std::max(lowest, -std::numeric_limits<qint64>::max());
    const qint64 low = cap.sign > 0 ? lowest : -highest;
    const qint64 high = cap.sign > 0 ? highest : -lowest;
    const auto atLeastLow = [&](qint64 x) { return cap.at(x) >= low; };
    const auto aboveHigh = [&](qint64 x) { return cap.at(x) > high; };
    const auto atMostHigh = [&](qint64 x) { return cap.at(x) <= high; };
    const auto belowLow = [&](qint64 x) { return cap.at(x) < low; };
    // Values are whole numbers, so a run of visible values begins and ends
    // where the curve crosses a level half a unit outside the visible ones.
    const double lowLevel = double(low) - 0.5;
    const double highLevel = double(high) + 0.5;

    const auto plot = [&](qint64 from, qint64 to) {
        // Local copies: the fields would be read again after every store
        // into the raster, which might alias them.
        const int r = red;
        const int g = green;
        const int b = blue;
        // The value steps by a (2x + 1) + b from x to x + 1, and the step by 2a.
        Wide value = valueAt(this->a, this->b, this->c, from);
        Wide step = Wide(this->a) * (2 * Wide(from) + 1) + this->b;
        const Wide stepChange = 2 * Wide(this->a);
        for (qint64 x = from; x < to; ++x) {
            display->setPoint(float(x), float(qint64(value)), r, g, b);
            value += step;
            step += stepChange;
        }
    };

    // A run's visible columns end where the values leave the visible ones;
    // before its start they lie on the other side, so each end is searched
    // for over the whole run, independently of the start.
    if (cap.a == 0) {
        // A line rising from left to right (or level).
        const double slope = double(cap.b);
        plot(firstWhereNear(first, last, (lowLevel - double(cap.c)) / slope, atLeastLow),
             firstWhereNear(first, last, (highLevel - double(cap.c)) / slope, aboveHigh));
        return;
    }

    // The step at(x + 1) - at(x) = a (2x + 1) + b turns from positive to not
    // positive at the apex, the highest value; its columns split into a rising
    // run up to the apex and a falling one after it. With A = -a > 0 the apex
    // is the least x with x >= (b - A) / 2A. Numerator and denominator are
    // whole numbers below 2^33 in size, so the quotient, rounded to double,
    // is exact when it is a whole number and otherwise stays further than
    // 1 / 2A from one, far more than its rounding error: its ceiling is exact.
    const double twiceA = -2.0 * double(cap.a);
    const double apexCeiling = std::ceil((double(cap.b) + double(cap.a)) / twiceA);
    const qint64 apex = qint64(qBound(double(first), apexCeiling, double(last)));
    // The crossings of a level lie at apexX -/+ sqrt(b^2 - 4a (c - level)) / 2A.
    const double inverse = 1.0 / twiceA;
    const double apexX = double(cap.b) * inverse;
    const auto halfWidth = [&](double level) {
        return std::sqrt(double(cap.b) * double(cap.b) - 4.0 * double(cap.a) * (double(cap.c) - level)) * inverse;
    };
    const double lowHalf = halfWidth(lowLevel);
    const double highHalf = halfWidth(highLevel);
    const Wide peak = cap.at(apex);
    if (peak < low)
        return;
    // When the peak is visible, so is every value from the low crossing on the
    // left to the one on the right.
    const bool peakVisible = peak <= high;
    plot(firstWhereNear(first, apex, apexX - lowHalf, atLeastLow),
         peakVisible ? apex + 1 : firstWhereNear(first, apex, apexX - highHalf, aboveHigh));
    plot(peakVisible ? apex + 1 : firstWhereNear(apex + 1, last, apexX + highHalf, atMostHigh),
         firstWhereNear(apex + 1, last, apexX + lowHalf, belowLow));
}
