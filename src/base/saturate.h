#ifndef SATURATE_H
#define SATURATE_H

#include <QtGlobal>

#include <climits>
#include <cmath>

// The view state is held in 32-bit ints. Sums and products on it are formed in
// 64 bits (or in floating point) and brought back with these helpers, which
// saturate at INT_MIN and INT_MAX: panning, zooming or raising the resolution
// past the end of the int range stops there instead of overflowing.

// Clamps a 64-bit value into the int range.
inline int clampToInt(qint64 value)
{
    return int(qBound<qint64>(INT_MIN, value, INT_MAX));
}

// Adds delta to *value, saturating at the ends of the int range.
inline void addSaturated(int *value, qint64 delta)
{
    *value = clampToInt(*value + delta);
}

// Truncates toward zero and clamps into the int range; NaN gives 0.
inline int truncateToIntSaturated(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(value);
}

// Truncates toward zero into *result; false when the value is not finite or
// does not truncate to an int. The open range (INT_MIN - 1, INT_MAX + 1) is
// exactly the set of doubles whose truncation fits.
inline bool truncateToInt(double value, int *result)
{
    if (!(value > double(INT_MIN) - 1.0 && value < double(INT_MAX) + 1.0))
        return false;
    *result = int(value);
    return true;
}

#endif // SATURATE_H
