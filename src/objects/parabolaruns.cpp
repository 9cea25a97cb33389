#include "objects/parabolaruns.h"

#include "base/bisection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The ceiling of value brought within [low, high], for ends within the
// int range or a little beyond: clamped first (the ends are whole, so that
// comes to the same), then truncated and raised where truncation dropped a
// fraction. std::ceil costs several times more where the processor has no
// rounding instruction, as on the baseline x86-64. NaN gives low.
qint64 ceilingWithin(double value, qint64 low, qint64 high)
{
    const double clamped = qBound(double(low), value, double(high));
    const auto truncated = qint64(clamped);
    return std::isnan(value) ? low : truncated + qint64(double(truncated) < clamped);
}

// The first x in [low, high] where the predicate holds, searched outward
// from start, where it holds (here) or not, in steps that double.
template <typename Predicate>
qint64 firstWhereFrom(qint64 low, qint64 high, qint64 start, bool here, Predicate holds)
{
    qint64 known = start;
    if (here) {
        for (qint64 step = 1;; step *= 2) {
            const qint64 probe = known - step;
            if (probe < low)
                return firstWhere(low, known, holds);
            if (!holds(probe))
                return firstWhere(probe + 1, known, holds);
            known = probe;
        }
    }
    for (qint64 step = 1;; step *= 2) {
        const qint64 probe = known + step;
        if (probe > high)
            return firstWhere(known + 1, high + 1, holds);
        if (holds(probe))
            return firstWhere(known + 1, probe, holds);
        known = probe;
    }
}

// The first x in [low, high] where the predicate holds, high + 1 when it
// never does, for a guess that is usually right: two
// evaluations confirm it, inline in the caller, and only a wrong guess is
// searched for.
template <typename Predicate>
inline qint64 firstWhereNear(qint64 low, qint64 high, double guess, Predicate holds)
{
    if (low > high)
        return low;
    const qint64 start = ceilingWithin(guess, low, high);
    // Both evaluated at once: whether the guess is right, not how, is what
    // the branch depends on.
    const bool here = holds(start);
    const bool before = (start > low) & holds(start - 1);
    if (here & !before)
        return start;
    return firstWhereFrom(low, high, start, here, holds);
}

// The curve as sign * (a x^2 + b x + c) with a <= 0, and b >= 0 when a is 0:
// a curve opening upward, or a falling line, is taken with its coefficients
// negated. The values then rise up to the apex and fall after it, and one set
// of searches serves every shape.
struct Cap
{
    Cap(int curveA, int curveB, int curveC)
        : sign(curveA > 0 || (curveA == 0 && curveB < 0) ? -1 : 1)
        , a(sign * qint64(curveA))
        , b(sign * qint64(curveB))
        , c(sign * qint64(curveC))
    {
    }

    Int128 at(qint64 x) const { return curveValue(a, b, c, x); }

    int sign;
    qint64 a;
    qint64 b;
    qint64 c;
};

} // namespace

std::array<ColumnRun, 2> visibleRuns(int a, int b, int c, qint64 first, qint64 last, qint64 lowest, qint64 highest)
{
    const ColumnRun none{first, first};
    const Cap cap(a, b, c);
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

    // A run's visible columns end where the values leave the visible ones;
    // before its start they lie on the other side, so each end is searched
    // for over the whole run, independently of the start.
    if (cap.a == 0) {
        // A line rising from left to right (or level).
        const double slope = double(cap.b);
        return {ColumnRun{firstWhereNear(first, last, (lowLevel - double(cap.c)) / slope, atLeastLow),
                          firstWhereNear(first, last, (highLevel - double(cap.c)) / slope, aboveHigh)},
                none};
    }

    // The step at(x + 1) - at(x) = a (2x + 1) + b turns from positive to not
    // positive at the apex, the highest value; its columns split into a rising
    // run up to the apex and a falling one after it. With A = -a > 0 the apex
    // is the least x with x >= (b - A) / 2A. Numerator and denominator are
    // whole numbers below 2^33 in size, so the quotient, rounded to double,
    // is exact when it is a whole number and otherwise stays further than
    // 1 / 2A from one, far more than its rounding error: its ceiling is exact.
    const double twiceA = -2.0 * double(cap.a);
    const qint64 apex = ceilingWithin((double(cap.b) + double(cap.a)) / twiceA, first, last);
    // The crossings of a level lie at apexX -/+ sqrt(b^2 - 4a (c - level)) / 2A.
    const double inverse = 1.0 / twiceA;
    const double apexX = double(cap.b) * inverse;
    const auto halfWidth = [&](double level) {
        return std::sqrt(double(cap.b) * double(cap.b) - 4.0 * double(cap.a) * (double(cap.c) - level)) * inverse;
    };
    const double lowHalf = halfWidth(lowLevel);
    const double highHalf = halfWidth(highLevel);
    const Int128 peak = cap.at(apex);
    if (peak < low)
        return {none, none};
    // When the peak is visible, so is every value from the low crossing on the
    // left to the one on the right.
    const bool peakVisible = peak <= high;
    return {ColumnRun{firstWhereNear(first, apex, apexX - lowHalf, atLeastLow),
                      peakVisible ? apex + 1 : firstWhereNear(first, apex, apexX - highHalf, aboveHigh)},
            ColumnRun{peakVisible ? apex + 1 : firstWhereNear(apex + 1, last, apexX + highHalf, atMostHigh),
                      firstWhereNear(apex + 1, last, apexX + lowHalf, belowLow)}};
}
