#ifndef PARABOLARUNS_H
#define PARABOLARUNS_H

#include "base/platform.h"

#include <QtGlobal>

#include <array>

// (a x + b) x + c, exact for coefficients of int size and columns within one
// of the int range: a x + b then stays below 2^63 in size, and only the
// second product needs 128 bits.
inline Int128 curveValue(qint64 a, qint64 b, qint64 c, qint64 x)
{
    return Int128(a * x + b) * x + c;
}

// Columns [from, to) of a curve; empty when from is not below to.
struct ColumnRun
{
    qint64 from;
    qint64 to;
};

// The columns x in [first, last] where y = a x^2 + b x + c, computed exactly,
// lies in [lowest, highest]: at most two runs, in ascending order, the second
// empty when there is only one. The values of a parabola rise to its apex and
// fall after it (or the other way round), and those of a line only rise or
// fall, so the visible ones form one run on either side of the apex. Each end
// is estimated from the roots of the curve and settled with two exact
// evaluations, so the cost does not depend on how wide the view is.
std::array<ColumnRun, 2> visibleRuns(int a, int b, int c, qint64 first, qint64 last, qint64 lowest,
                                     qint64 highest);

#endif // PARABOLARUNS_H
